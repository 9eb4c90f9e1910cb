#pragma once

#include "support/GameRecords.h"

#include <cstdint>
#include <map>
#include <vector>

/// The squares of the sample world: grass with a sand-rimmed pond, a stone house with a door and an
/// upper floor, a chest beside the house and a few things on the ground. Item ids are those of the
/// sample's thing types (tools/sample/README.md).
class SampleMap
{
public:
    static constexpr uint16_t kGrass = 100, kStone = 101, kWater = 102, kSand = 103, kGrassBorderNorth = 104,
                              kWall = 108, kChest = 109, kCoins = 110, kTorch = 111, kApple = 112;
    static constexpr int kLeft = 100, kTop = 100, kSize = 64;
    static constexpr uint8_t kGroundFloor = 7, kUpperFloor = 6;
    static constexpr WirePosition kChestPosition{122, 118, 7};

    struct Item
    {
        uint16_t id = 0;
        uint32_t count = 1;
    };

    SampleMap();

    /// The ground first, then the items, as they lie on the square; empty off the map.
    const std::vector<Item>& square(const WirePosition& position) const;
    /// A square a creature may step on: on the map, on a ground that is not water, with no wall or chest.
    bool walkable(const WirePosition& position) const;
    const std::map<WirePosition, std::vector<Item>>& squares() const { return m_squares; }

private:
    std::map<WirePosition, std::vector<Item>> m_squares;
};
