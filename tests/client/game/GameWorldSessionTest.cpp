// The world as the client builds it from what the test game server sends over TCP after a login:
// the map, its stacks and creatures, moves, rows, effects and missiles, on a driven clock.

#include "GameSessionFixture.h"

#include "client/world/Item.h"
#include "client/world/Map.h"
#include "client/world/Missile.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/Tile.h"
#include "client/world/WorldSeams.h"
#include "client/world/WorldTime.h"

#include "framework/resources/FileStream.h"
#include "support/DatWriter.h"
#include "support/TestMap.h"

#include <gtest/gtest.h>

using namespace gametest;
using namespace std::chrono_literals;

namespace {

namespace ids {
constexpr uint16_t Ground = 100;
constexpr uint16_t Stackable = 101;
constexpr uint16_t Plain = 102;
constexpr uint16_t Effect = 1; ///< 2 phases of 300 ms
constexpr uint16_t Missile = 1;
constexpr uint32_t Player = 0x10000001;
constexpr uint32_t Monster = 0x40000001;
} // namespace ids

const WirePosition kCentre{100, 100, 7};

class MapViewStub : public MapViewSink
{
public:
    void onTileUpdate(const Position&) override {}
    void onMapCenterChange(const Position&) override {}
    bool isDrawingEffectSource(int) const override { return true; }
};

class GameWorldSessionTest : public GameSessionTest
{
protected:
    void SetUp() override
    {
        GameSessionTest::SetUp();
        g_things.init();
        DatWriter dat;
        dat.item().value(0, 100).group({});            // 100 ground
        dat.item().flag(ThingAttrStackable).group({}); // 101
        dat.item().group({});                          // 102
        dat.creature().group({});
        dat.effect().group({.phases = 2, .durations = {{300, 300}, {300, 300}}});
        dat.missile().group({.patternX = 3, .patternY = 3});
        ASSERT_TRUE(g_things.loadDat(std::make_shared<FileStream>("Velmora.dat", dat.plain()), "Velmora.dat"));
        harness.clock.setMicros(1'000'000);
        // Set before the login makes the local player, so that every creature steps on the driven clock.
        world::setTimeSource(&harness.clock.clock(), &harness.dispatcher);
        g_map.init();
        g_map.setMapView(view);
    }

    void TearDown() override
    {
        GameSessionTest::TearDown();
        for (int i = 0; i < 10; ++i)
            harness.advance(60000);
        g_map.terminate();
        g_map.setMapView(nullptr);
        g_map.setCentralPosition(Position());
        harness.advance(1000);
        world::setTimeSource(nullptr, nullptr);
        g_things.terminate();
    }

    /// Ground under the centre's floor, a sword and coins east of the player, the player on the centre
    /// and a monster at (103, 102).
    static TestMap world()
    {
        TestMap map;
        map.fillFloor(kCentre, ids::Ground);
        map.addItem({101, 100, 7}, ids::Plain, 77);
        map.addItem({102, 100, 7}, ids::Stackable, 25);
        map.addCreature(kCentre, CreatureRecord{.id = ids::Player, .type = 0, .name = "Knight"});
        map.addCreature({103, 102, 7}, CreatureRecord{.id = ids::Monster, .type = 1, .name = "rat", .speed = 100});
        return map;
    }

    /// Logs in and has the server send the world; true once the client has read all of it.
    bool enterWorld()
    {
        if (!loginAndWait())
            return false;
        return deliver(ServerMessage().login(ids::Player, 100, true).enterGame().mapDescription(kCentre, world()));
    }

    /// Sends the messages with a ping behind them and polls the network until the ping has been read,
    /// so that everything before it has been parsed.
    bool deliver(ServerMessage message)
    {
        takeEvents();
        server->send(message.ping());
        return pumpUntilEvents("onPing();");
    }

    std::shared_ptr<MapViewStub> view = std::make_shared<MapViewStub>();
};

TEST_F(GameWorldSessionTest, TheMapHoldsExactlyWhatTheServerSent)
{
    ASSERT_TRUE(enterWorld()) << server->lastError();
    harness.dispatcher.poll();
    const std::string events = takeEvents();
    EXPECT_NE(events.find("onMapKnown();onMapDescription();"), std::string::npos) << events;

    EXPECT_EQ(g_map.getCentralPosition(), Position(100, 100, 7));
    EXPECT_EQ(g_map.getTiles(7).size(), 22u * 18u);
    EXPECT_EQ(g_map.getTiles().size(), 22u * 18u) << "the floors above came empty";

    const TilePtr& swordTile = g_map.getTile(Position(101, 100, 7));
    ASSERT_TRUE(swordTile);
    ASSERT_EQ(swordTile->getThingCount(), 2);
    EXPECT_EQ(swordTile->getThing(0)->getId(), ids::Ground);
    EXPECT_EQ(swordTile->getThing(1)->getId(), ids::Plain);
    EXPECT_EQ(std::static_pointer_cast<Item>(swordTile->getThing(1))->getCountOrSubType(), 1);
    const TilePtr& coinTile = g_map.getTile(Position(102, 100, 7));
    ASSERT_TRUE(coinTile);
    EXPECT_EQ(std::static_pointer_cast<Item>(coinTile->getThing(1))->getCountOrSubType(), 25);

    // The player's own record is the local player that the login made; the monster is new.
    const LocalPlayerPtr player = game().getLocalPlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(g_map.getCreatureById(ids::Player), player);
    EXPECT_EQ(player->getPosition(), Position(100, 100, 7));
    EXPECT_EQ(g_map.getTile(Position(100, 100, 7))->getThing(1), player);
    const CreaturePtr monster = g_map.getCreatureById(ids::Monster);
    ASSERT_TRUE(monster);
    EXPECT_TRUE(monster->isMonster());
    EXPECT_EQ(monster->getPosition(), Position(103, 102, 7));
    EXPECT_EQ(monster->getSpeed(), 100);
    EXPECT_EQ(g_map.getCreatures().size(), 2u);
}

TEST_F(GameWorldSessionTest, MovesRowsEffectsAndMissilesChangeTheMapOnTheClock)
{
    ASSERT_TRUE(enterWorld()) << server->lastError();
    const CreaturePtr monster = g_map.getCreatureById(ids::Monster);
    ASSERT_TRUE(monster);

    // One square is a walk, a far square a teleport.
    ASSERT_TRUE(deliver(ServerMessage().creatureMove(WirePosition{103, 102, 7}, 1, WirePosition{104, 102, 7})));
    EXPECT_EQ(monster->getPosition(), Position(104, 102, 7));
    EXPECT_TRUE(monster->isWalking());
    harness.advance(5000);
    ASSERT_TRUE(deliver(ServerMessage().creatureMove(ids::Monster, WirePosition{96, 95, 7})));
    EXPECT_EQ(monster->getPosition(), Position(96, 95, 7));
    EXPECT_FALSE(monster->isWalking());
    EXPECT_TRUE(g_map.getTile(Position(96, 95, 7))->hasThing(monster));

    // A column from the east moves the centre and drops exactly the west column (awareness 10 west,
    // 11 east).
    TestMap map = world();
    map.fillFloor({101, 100, 7}, ids::Ground);
    ASSERT_TRUE(deliver(ServerMessage().mapSlice(1, kCentre, map)));
    EXPECT_EQ(g_map.getCentralPosition(), Position(101, 100, 7));
    EXPECT_TRUE(g_map.getTile(Position(112, 100, 7)));
    EXPECT_FALSE(g_map.getTile(Position(90, 100, 7)));
    EXPECT_EQ(g_map.getTiles(7).size(), 22u * 18u);

    // An effect lasts its 600 ms animation; a 4 x 4 diagonal missile flies 356.8 ms.
    const Position square(101, 100, 7);
    ASSERT_TRUE(deliver(ServerMessage()
                            .magicEffect({101, 100, 7}, ids::Effect)
                            .opcode(0x85)
                            .position({100, 100, 7})
                            .position({104, 104, 7})
                            .u16(ids::Missile)
                            .u8(0)));
    EXPECT_EQ(g_map.getTile(square)->getThingCount(), 3);
    ASSERT_EQ(g_map.getFloorMissiles(7).size(), 1u);
    EXPECT_NEAR(std::static_pointer_cast<Missile>(g_map.getFloorMissiles(7)[0])->getDuration(), 356.8f, 0.1f);
    harness.advance(355);
    EXPECT_EQ(g_map.getFloorMissiles(7).size(), 1u);
    harness.advance(1);
    EXPECT_TRUE(g_map.getFloorMissiles(7).empty());
    harness.advance(243);
    EXPECT_EQ(g_map.getTile(square)->getThingCount(), 3);
    harness.advance(1);
    EXPECT_EQ(g_map.getTile(square)->getThingCount(), 2);
}

} // namespace
