#pragma once

#include "client/world/MapFixture.h"

#include "client/map/Minimap.h"
#include "client/map/PathFinder.h"

#include <initializer_list>
#include <string>
#include <vector>

/// Item types added after the shared test data file's, by client id.
namespace moreIds {
enum : uint16_t
{
    NotWalkable = 127, ///< plain, not walkable
    NotPathable = 128, ///< plain, not pathable
    Stairs = 129,      ///< bottom item, not pathable, minimap colour 211
    SlowGround = 130,  ///< ground of speed 2600
};
} // namespace moreIds

/// The map fixture with a few more item types, an empty minimap attached to the map, and painters
/// of squares on the map and on the minimap.
class MapAreaTest : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        DatWriter dat = testDat();
        dat.item().flag(12).group({});
        dat.item().flag(15).group({});
        dat.item().flag(2).flag(15).value(29, 211).group({});
        dat.item().value(0, 2600).group({});
        put("Velmora.dat", dat.bytes());
        ASSERT_TRUE(g_things.loadDat("/Velmora"));
        g_minimap.clean();
    }

    void TearDown() override
    {
        g_minimap.clean();
        MapTest::TearDown();
    }

    /// A tile with a ground and then the items, on the map.
    static TilePtr ground(const Position& pos, std::initializer_list<uint16_t> items = {})
    {
        g_map.addThing(item(ids::Ground), pos);
        for (uint16_t id : items)
            g_map.addThing(item(id), pos);
        return g_map.getTile(pos);
    }

    /// Sets minimap squares from rows of characters, the first at `topLeft`: '.' seen and open, '#' not
    /// walkable, 'p' not pathable, 'x' the flag that only the asynchronous search reads, 'u' a block
    /// square never seen; any other character leaves the square alone.
    static void paintMinimap(const Position& topLeft, const std::vector<std::string>& rows)
    {
        for (size_t row = 0; row < rows.size(); ++row) {
            for (size_t column = 0; column < rows[row].size(); ++column) {
                uint8_t flags = 0;
                switch (rows[row][column]) {
                case '.':
                    flags = MinimapFlagSeen;
                    break;
                case '#':
                    flags = MinimapFlagSeen | MinimapFlagNotWalkable;
                    break;
                case 'p':
                    flags = MinimapFlagSeen | MinimapFlagNotPathable;
                    break;
                case 'x':
                    flags = MinimapFlagSeen | 0x08;
                    break;
                case 'u':
                    flags = 0;
                    break;
                default:
                    continue;
                }
                setMinimapTile(topLeft.translated(int(column), int(row)), {flags, 12, 15});
            }
        }
    }

    static void setMinimapTile(const Position& pos, const MinimapTile& tile)
    {
        MinimapBlock& block = g_minimap.getBlock(pos);
        block.tiles[MinimapBlock::tileIndex(pos)] = tile;
        block.wasSeen = true;
    }

    /// Directions as "N", "E", ... "NW", joined by spaces.
    static std::string steps(const std::vector<Qvc::Direction>& path)
    {
        static const char* const names[] = {"N", "E", "S", "W", "NE", "SE", "SW", "NW", "?"};
        std::string text;
        for (Qvc::Direction direction : path) {
            if (!text.empty())
                text += ' ';
            text += names[std::min(int(direction), 8)];
        }
        return text;
    }
};
