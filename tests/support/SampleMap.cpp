/*
 * Lays out the sample world once, in the constructor, and answers lookups from it afterwards. Two
 * pure functions decide the ground and the house walls from the coordinates alone, which lets a
 * square ask about its neighbours before they are filled in. Each square is a list with its ground
 * first, and walkable() depends on that order.
 */
#include "support/SampleMap.h"

#include <algorithm>

namespace {

constexpr int kPondX = 146, kPondY = 130, kPondRadius = 7, kSandRadius = 9;
// The house's walls, inclusive; its door is a gap in the south wall.
constexpr int kHouseLeft = 124, kHouseTop = 110, kHouseRight = 133, kHouseBottom = 119, kDoorX = 128;

// Squared, so that the radii compare without a root: 7 becomes 49 and 9 becomes 81.
int pondDistance2(int x, int y)
{
    return (x - kPondX) * (x - kPondX) + (y - kPondY) * (y - kPondY);
}

uint16_t groundAt(int x, int y)
{
    if (x >= kHouseLeft && x <= kHouseRight && y >= kHouseTop && y <= kHouseBottom)
        return SampleMap::kStone;
    // East along y = 130, x = 153 gives 49 and is water, 154 gives 64 and is sand, 156 gives 100
    // and is grass. Water must be tested first, since its squares also lie within the sand's
    // radius.
    const int d2 = pondDistance2(x, y);
    if (d2 <= kPondRadius * kPondRadius)
        return SampleMap::kWater;
    if (d2 <= kSandRadius * kSandRadius)
        return SampleMap::kSand;
    return SampleMap::kGrass;
}

bool isHouseWall(int x, int y)
{
    const bool onOutline = (x == kHouseLeft || x == kHouseRight) && y >= kHouseTop && y <= kHouseBottom;
    const bool onRow = (y == kHouseTop || y == kHouseBottom) && x >= kHouseLeft && x <= kHouseRight;
    // The two tests overlap at the corners, which still count once; only (128, 119) is left open
    // as the door.
    return (onOutline || onRow) && !(y == kHouseBottom && x == kDoorX);
}

} // namespace

SampleMap::SampleMap()
{
    for (int y = kTop; y < kTop + kSize; ++y) {
        for (int x = kLeft; x < kLeft + kSize; ++x) {
            const WirePosition at{uint16_t(x), uint16_t(y), kGroundFloor};
            std::vector<Item>& things = m_squares[at];
            const uint16_t ground = groundAt(x, y);
            things.push_back({ground});
            // Sand takes a fringe of grass on each side that meets grass: north, east, south, west.
            if (ground == kSand) {
                const int neighbours[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
                // The edge number follows the order of the neighbours and is added to the first
                // border id. The sand at (155, 130) has grass to the north, east and south, so it
                // gets 104, 105 and 106.
                for (uint16_t edge = 0; edge < 4; ++edge)
                    if (groundAt(x + neighbours[edge][0], y + neighbours[edge][1]) == kGrass)
                        things.push_back({uint16_t(kGrassBorderNorth + edge)});
            }
            if (isHouseWall(x, y))
                things.push_back({kWall});
        }
    }
    // The house's upper floor covers it whole.
    for (int y = kHouseTop; y <= kHouseBottom; ++y)
        for (int x = kHouseLeft; x <= kHouseRight; ++x)
            m_squares[{uint16_t(x), uint16_t(y), kUpperFloor}].push_back({kStone});

    // These come after the loops so that they land on top of a ground already in place; all four
    // squares lie inside the map.
    m_squares[kChestPosition].push_back({kChest});
    m_squares[{118, 116, kGroundFloor}].push_back({kTorch});
    m_squares[{130, 114, kGroundFloor}].push_back({kApple, 2});
    m_squares[{126, 112, kGroundFloor}].push_back({kCoins, 7});
}

const std::vector<SampleMap::Item>& SampleMap::square(const WirePosition& position) const
{
    // Outlives the call, so a reference to it stays valid for squares off the map.
    static const std::vector<Item> kNothing;
    const auto found = m_squares.find(position);
    return found == m_squares.end() ? kNothing : found->second;
}

bool SampleMap::walkable(const WirePosition& position) const
{
    const std::vector<Item>& things = square(position);
    // The empty test comes first, as front() needs an element.
    if (things.empty() || things.front().id == kWater)
        return false;
    return std::none_of(things.begin(), things.end(),
                        [](const Item& item) { return item.id == kWall || item.id == kChest; });
}
