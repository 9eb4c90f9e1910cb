/*
 * Keeps each square's things as already encoded bytes and writes them out as the client's map
 * description. Items and creatures are encoded when added and all end up in addThing(), which
 * appends, so the order of calls is the stack order. describe() turns a centre and a range into a
 * rectangle for describeArea(), which walks the floors, then columns, then rows, and folds empty
 * squares into skip counts.
 */
#include "support/TestMap.h"

#include "support/LittleEndian.h"
#include "support/ServerMessage.h"

#include <algorithm>

namespace {

/// The floors a full description reads around a centre floor, in order.
std::vector<int> describedFloors(int z)
{
    std::vector<int> floors;
    // For z = 7 this gives 7 down to 0; for z = 8 it gives 6 to 10; for z = 14 it stops at the
    // lowest floor, giving 12 to 15.
    if (z <= 7) {
        for (int nz = 7; nz >= 0; --nz)
            floors.push_back(nz);
    } else {
        for (int nz = z - 2; nz <= std::min(z + 2, 15); ++nz)
            floors.push_back(nz);
    }
    return floors;
}

} // namespace

TestMap& TestMap::fillFloor(const WirePosition& centre, uint16_t groundId, Range range)
{
    for (int dx = -range.left; dx <= range.right; ++dx)
        for (int dy = -range.top; dy <= range.bottom; ++dy)
            addItem({uint16_t(centre.x + dx), uint16_t(centre.y + dy), centre.z}, groundId);
    return *this;
}

TestMap& TestMap::addItem(const WirePosition& position, uint16_t id, uint32_t count)
{
    return addThing(position, ServerMessage().mapItem(id, count).bytes());
}

TestMap& TestMap::addCreature(const WirePosition& position, const CreatureRecord& creature)
{
    return addThing(position, ServerMessage().creature(creature).bytes());
}

TestMap& TestMap::addThing(const WirePosition& position, const std::string& encoded)
{
    m_tiles[position].push_back(encoded);
    return *this;
}

std::string TestMap::describe(const WirePosition& centre, Range range) const
{
    // The extra 1 counts the centre's own column and row: left 8 and right 9 make a width of 18.
    return describeArea(centre.x - range.left, centre.y - range.top, centre.z, range.left + range.right + 1,
                        range.top + range.bottom + 1);
}

std::string TestMap::describeArea(int x, int y, uint8_t z, int width, int height) const
{
    std::string out;
    // The square whose stack is still open, waiting for its terminator: -1 when none is. Empty
    // squares after it count into its terminator's skip byte, at most 255 of them.
    int skip = -1;
    for (int nz : describedFloors(z)) {
        // Positive for floors above z, negative below: from z = 7, floor 5 reads two squares
        // further south-east; from z = 8, floor 10 reads two squares north-west.
        const int offset = z - nz;
        for (int nx = 0; nx < width; ++nx) {
            for (int ny = 0; ny < height; ++ny) {
                const WirePosition position{uint16_t(x + nx + offset), uint16_t(y + ny + offset), uint8_t(nz)};
                const auto tile = m_tiles.find(position);
                if (tile != m_tiles.end() && !tile->second.empty()) {
                    // A new stack first closes the one before it: three empty squares in between
                    // give 0xFF03. The count also runs on from one floor to the next.
                    if (skip >= 0)
                        le::u16(out, uint16_t(0xFF00 | skip));
                    for (const std::string& thing : tile->second)
                        out += thing;
                    // Counting from 0, a stack takes up to 255 empty squares after it. From -1,
                    // the first empty square becomes the open one itself, so 256 empty squares
                    // make one 0xFFFF.
                    skip = 0;
                } else if (++skip == 0xFF) {
                    le::u16(out, 0xFFFF);
                    skip = -1;
                }
            }
        }
    }
    if (skip >= 0)
        le::u16(out, uint16_t(0xFF00 | skip));
    return out;
}

std::string TestMap::describeTile(const WirePosition& position) const
{
    std::string out;
    // A square that was never filled yields the terminator alone.
    if (const auto tile = m_tiles.find(position); tile != m_tiles.end())
        for (const std::string& thing : tile->second)
            out += thing;
    le::u16(out, 0xFF00);
    return out;
}
