/*
 * Saves the map's items to a file and loads them back, comparing the saved bytes with those a
 * separate writer builds from the same squares. Files made by that writer, some of them damaged on
 * purpose, then show what the loader skips, what it only warns about and what makes it stop.
 * Loading works on the shared map square by square, so the tests clean or fill the map first to
 * tell loaded squares from older ones.
 */
#include "MapAreaFixture.h"

#include "client/map/ClientMapFile.h"

#include "support/QvcmWriter.h"

namespace {

class ClientMapFileTest : public MapAreaTest
{
protected:
    // Lists id and count of the items on a square in stack order, passing over creatures. A
    // missing tile and a tile without items both give an empty list, so a test that cares about
    // the difference has to ask the map for the tile.
    static std::vector<std::pair<uint16_t, int>> itemsAt(const Position& pos)
    {
        std::vector<std::pair<uint16_t, int>> items;
        if (const TilePtr& tile = g_map.getTile(pos)) {
            for (const ThingPtr& thing : tile->getThings()) {
                if (thing->isItem())
                    items.emplace_back(uint16_t(thing->getId()),
                                       std::static_pointer_cast<Item>(thing)->getCountOrSubType());
            }
        }
        return items;
    }
    // The signature of the item data now loaded, which is also what saving writes into the header.
    static uint32_t signature() { return g_things.getDatSignature(); }
    using Items = std::vector<std::pair<uint16_t, int>>;
};

TEST_F(ClientMapFileTest, AnEmptyMapIsTheHeaderAndTheEndRecord)
{
    ClientMapFile::saveQvcm("empty.qvcm", {1234, "Velmora"});
    EXPECT_EQ(readFile(m_temp.path() / "empty.qvcm"),
              QvcmWriter(signature(), 1, "QvCM", 1234, "Velmora").end().bytes());
    EXPECT_TRUE(ClientMapFile::loadQvcm("/empty.qvcm"));
    EXPECT_TRUE(g_map.getTiles().empty());
}

TEST_F(ClientMapFileTest, ItemsRoundTripInStackOrderWithoutCreatures)
{
    const Position pos(500, 600, 7);
    ground(pos, {ids::Common, ids::Coins});
    std::static_pointer_cast<Item>(g_map.getThing(pos, 1))->setCount(37);
    g_map.addThing(std::make_shared<TestCreature>(3), pos);
    g_map.addThing(std::make_shared<TestCreature>(4), Position(10, 10, 15)); // creatures alone: no items
    // Made last but expected first in the file: the records below go by floor, 0, then 7, then 15.
    ground(Position(0, 0, 0));
    // Read back from the map rather than spelled out, because the map decides where each added
    // item lands in the stack.
    const Items before = itemsAt(pos);
    ASSERT_EQ(before.size(), 3u);

    ClientMapFile::saveQvcm("map.qvcm");
    // Each count is narrowed to one byte, which the 37 set above fits. The square that holds only
    // a creature still gets a record, with an empty item list.
    const std::string expected = QvcmWriter(signature())
                                     .tile(0, 0, 0, {{ids::Ground, 1}})
                                     .tile(500, 600, 7,
                                           {{before[0].first, uint8_t(before[0].second)},
                                            {before[1].first, uint8_t(before[1].second)},
                                            {before[2].first, uint8_t(before[2].second)}})
                                     .tile(10, 10, 15, {})
                                     .end()
                                     .bytes();
    EXPECT_EQ(readFile(m_temp.path() / "map.qvcm"), expected);

    // Loading replaces the squares in the file and leaves the others alone.
    g_map.clean();
    // Five items now lie where the file has three, so a load that merged instead of replacing
    // would leave some behind.
    ground(pos, {ids::Other, ids::Other, ids::Other, ids::Other});
    ground(Position(1, 1, 0));
    ASSERT_TRUE(ClientMapFile::loadQvcm("/map.qvcm"));
    EXPECT_EQ(itemsAt(pos), before);
    // Each loaded thing must also report the stack position it is found at.
    for (int stackPos = 0; stackPos < 3; ++stackPos)
        EXPECT_EQ(g_map.getTile(pos)->getThingStackPos(g_map.getThing(pos, stackPos)), stackPos);
    EXPECT_EQ(itemsAt(Position(1, 1, 0)), (Items{{ids::Ground, 1}}));
    EXPECT_TRUE(g_map.getTile(Position(10, 10, 15)) != nullptr);
}

TEST_F(ClientMapFileTest, UnknownItemsAreSkippedAndOtherFilesLoadAfterAWarning)
{
    // The padding moves the first record away from the header, so the reader has to go by the
    // stored data start. Ids 9999 and 0 are left out, yet the item after them and the tile after
    // the dropped square still load, which needs the reader to consume the skipped bytes.
    put("odd.qvcm", QvcmWriter(signature() + 1)
                        .padding(5)
                        .tile(40, 40, 7, {{ids::Ground, 1}, {9999, 1}, {0, 1}, {ids::Common, 2}})
                        .tile(65535, 40, 7, {{ids::Common, 1}}) // not a map square: read and dropped
                        .tile(41, 40, 7, {{ids::Common, 1}})
                        .end()
                        .bytes());
    ASSERT_TRUE(ClientMapFile::loadQvcm("/odd.qvcm"));
    EXPECT_EQ(itemsAt(Position(40, 40, 7)), (Items{{ids::Ground, 1}, {ids::Common, 2}}));
    EXPECT_EQ(itemsAt(Position(41, 40, 7)), (Items{{ids::Common, 1}}));
    EXPECT_EQ(logged(Fw::LogWarning).back(), "qvcm map loaded was created with a different dat signature");
}

TEST_F(ClientMapFileTest, DamagedFilesStopAndKeepTheTilesReadBefore)
{
    // Taking the header's length off the front leaves the bare bytes of one tile record, which the
    // cases below append whole or cut after 8 bytes.
    const std::string goodTile =
        QvcmWriter(0).tile(1, 1, 7, {{ids::Ground, 1}}).bytes().substr(QvcmWriter(0).bytes().size());
    const struct
    {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"bad magic", QvcmWriter(signature(), 1, "QvCX").end().bytes(), "invalid qvcm file"},
        {"version 2", QvcmWriter(signature(), 2).end().bytes(), "qvcm version not supported"},
        {"cut header", QvcmWriter(signature()).bytes().substr(0, 20), "read failed"},
        {"no end record", QvcmWriter(signature()).raw(goodTile).bytes(), "read failed"},
        {"cut item", QvcmWriter(signature()).raw(goodTile).raw(goodTile.substr(0, 8)).bytes(), "read failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_map.clean();
        put("bad.qvcm", c.bytes);
        // Errors of earlier rounds stay in the log, so the count before the load is needed to show
        // that one failure logs one error.
        const size_t errorsBefore = logged(Fw::LogError).size();
        EXPECT_FALSE(ClientMapFile::loadQvcm("/bad.qvcm"));
        const auto errors = logged(Fw::LogError);
        ASSERT_EQ(errors.size(), errorsBefore + 1);
        EXPECT_THAT(errors.back(), ::testing::StartsWith("failed to load QvCM map: "));
        EXPECT_THAT(errors.back(), ::testing::HasSubstr(c.error));
    }
    // The tile read before the cut stays.
    EXPECT_EQ(itemsAt(Position(1, 1, 7)), (Items{{ids::Ground, 1}}));
    EXPECT_FALSE(ClientMapFile::loadQvcm("/missing.qvcm"));
}

} // namespace
