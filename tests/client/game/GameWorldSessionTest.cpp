// The world as the client builds it from what the test game server sends over TCP after a login:
// the map, its stacks and creatures, moves, rows, effects and missiles, on a driven clock.

#include "GameSessionFixture.h"
#include "WorldTestData.h"

#include "client/world/Item.h"
#include "client/world/Map.h"
#include "client/world/Missile.h"
#include "client/world/Tile.h"

#include <gtest/gtest.h>

using namespace gametest;
using namespace worldtest;
using namespace std::chrono_literals;

namespace {

class GameWorldSessionTest : public GameSessionTest
{
protected:
    void SetUp() override
    {
        GameSessionTest::SetUp();
        ASSERT_TRUE(loadThingTypes());
        // Before the login makes the local player, so that every creature steps on the driven clock.
        openWorld(harness, view);
    }

    void TearDown() override
    {
        GameSessionTest::TearDown();
        closeWorld(harness);
    }

    /// Logs in and has the server send the world; true once the client has read all of it.
    bool enterWorld()
    {
        if (!loginAndWait())
            return false;
        return deliver(
            ServerMessage().login(ids::Player, 100, true).enterGame().mapDescription(kCentre, startingMap()));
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

    expectStartingSquares();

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
    TestMap map = startingMap();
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
