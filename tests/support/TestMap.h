#pragma once

#include "support/GameRecords.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/// The squares of a full map description: things per position, written in the order the client
/// reads them (floors 7 to 0 above ground, z-2 to z+2 below; a floor above the centre shifted one
/// square south-east per floor), with runs of empty squares folded into skip counts.
class TestMap
{
public:
    using Range = DescribedRange;

    /// Puts a ground item of this id under every square that a description centred on `centre`
    /// reads on the centre's floor.
    TestMap& fillFloor(const WirePosition& centre, uint16_t groundId, Range range = {});
    /// Appends a map item (id, count, no tooltip) to the square's stack.
    TestMap& addItem(const WirePosition& position, uint16_t id, uint32_t count = 1);
    TestMap& addCreature(const WirePosition& position, const CreatureRecord& creature);
    /// Appends an already encoded thing (u16 thing id first) to the square's stack.
    TestMap& addThing(const WirePosition& position, const std::string& encoded);

    /// The tile area of a 0x64 message centred on `centre`, without the opcode and the position.
    std::string describe(const WirePosition& centre, Range range = {}) const;
    /// The tile data of a rectangle whose north-west square is (x, y) on floor z, on every floor a
    /// description around z covers, each shifted by its height difference to z.
    std::string describeArea(int x, int y, uint8_t z, int width, int height) const;
    /// One square's things and the terminator, as a tile update carries them.
    std::string describeTile(const WirePosition& position) const;

private:
    std::map<WirePosition, std::vector<std::string>> m_tiles;
};
