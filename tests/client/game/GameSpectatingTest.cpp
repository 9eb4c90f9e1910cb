#include "GameSessionFixture.h"
#include "TestItems.h"

#include "client/world/Map.h"
#include "client/world/Monster.h"
#include "client/world/ThingTypeManager.h"

#include "framework/core/Logger.h"

#include <gtest/gtest.h>

using namespace gametest;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kOwnId = 0x10000001;

/// Watching other players and being watched, against the test game server.
class GameSpectatingTest : public GameSessionTest
{
protected:
    void SetUp() override
    {
        GameSessionTest::SetUp();
        ASSERT_TRUE(loadTestItemTypes());
        g_lua.registerClass<Thing>();
        g_lua.registerClass<Creature, Thing>();
        g_lua.registerClass<Monster, Creature>();
        ASSERT_TRUE(loginAndWait());
        enterGame();
        ASSERT_TRUE(server->nextRequest(0xA0, 5s, pump)); // the fight modes of the game start
    }

    void TearDown() override
    {
        g_map.clean();
        g_things.terminate();
        GameSessionTest::TearDown();
    }

    static ServerMessage spectating(uint8_t kind) { return ServerMessage().opcode(0xFD).u8(kind); }

    /// The request the action makes, followed by a marker request; an action that sends nothing
    /// answers the marker.
    std::string requestOf(const std::function<void()>& act)
    {
        act();
        game().debugReport("marker", "", "", "");
        const auto request = server->nextRequest(2s, pump);
        if (!request)
            return "none";
        const std::string described = describeRequest(*request);
        if (described != kMarker)
            server->nextRequest(2s, pump);
        return described;
    }

    static constexpr const char* kMarker = R"(sendDebugReport("marker", "", "", ""))";
};

TEST_F(GameSpectatingTest, RequestsLeaveOnlyWhenTheirTestAllows)
{
    const std::string nothing = kMarker;
    EXPECT_EQ(requestOf([&] { game().spectate(""); }), nothing);
    EXPECT_EQ(requestOf([&] { game().stopSpectating(); }), nothing);
    EXPECT_EQ(requestOf([&] { game().spectate("Bob"); }), R"(sendSpectate(0, "Bob"))");
    EXPECT_EQ(requestOf([&] { game().setSpectateAllowed(false); }), "sendSpectate(2, 0)");

    server->send(spectating(0).u32(0x10000077).string("bob").u16(3));
    ASSERT_TRUE(pumpUntilEvents("onSpectateStarted(Bob,3);"));
    EXPECT_EQ(requestOf([&] { game().stopSpectating(); }), "sendSpectate(1)");
    EXPECT_EQ(requestOf([&] { game().setSpectateAllowed(true); }), "sendSpectate(2, 1)");
}

TEST_F(GameSpectatingTest, TheLocalPlayerTakesTheWatchedIdentityAndGetsItsOwnBack)
{
    const auto player = game().getLocalPlayer();
    ASSERT_EQ(player->getId(), kOwnId);

    server->send(spectating(0).u32(0x10000077).string("bob smith").u16(3));
    ASSERT_TRUE(pumpUntilEvents("onSpectateStarted(Bob Smith,3);"));
    EXPECT_TRUE(game().isSpectating());
    EXPECT_EQ(player->getId(), 0x10000077u);
    EXPECT_EQ(player->getName(), "Bob Smith");

    // Switching to another player keeps the own id saved.
    server->send(spectating(0).u32(0x10000088).string("eve").u16(1));
    ASSERT_TRUE(pumpUntilEvents("onSpectateStarted(Eve,1);"));
    EXPECT_EQ(player->getId(), 0x10000088u);

    // Id 0 in the stop message gives the saved id back; the name is not formatted.
    server->send(spectating(2).u32(0).string("eve"));
    ASSERT_TRUE(pumpUntilEvents("onSpectateStopped(eve);"));
    EXPECT_FALSE(game().isSpectating());
    EXPECT_EQ(player->getId(), kOwnId);
    EXPECT_EQ(player->getName(), "Knight");

    server->send(spectating(0).u32(0x10000077).string("bob").u16(3));
    ASSERT_TRUE(pumpUntilEvents("onSpectateStarted(Bob,3);"));
    server->send(spectating(2).u32(0x10000099).string("bob"));
    ASSERT_TRUE(pumpUntilEvents("onSpectateStopped(bob);"));
    EXPECT_EQ(player->getId(), 0x10000099u);
}

TEST_F(GameSpectatingTest, NoticesOfRefusalCountFlagAndSpectatableCreatures)
{
    auto monster = std::make_shared<Monster>();
    monster->setId(0x40000010);
    g_map.addCreature(monster);

    server->send(spectating(1).string("not allowed"));
    ASSERT_TRUE(pumpUntilEvents("onSpectateRefused(not allowed);"));

    server->send(spectating(5).u8(0));
    ASSERT_TRUE(pumpUntilEvents("onSpectateFlag(false);"));
    EXPECT_FALSE(game().isSpectateAllowed());
    takeEvents();

    // A creature the map does not hold raises nothing; the message goes on with the next record.
    server->send(spectating(4).u32(0x40000999).u8(1).opcode(0xFD).u8(3).u16(5));
    ASSERT_TRUE(pumpUntilEvents("onSpectatorCount(5);"));
    EXPECT_EQ(takeEvents(), "onSpectatorCount(5);");

    server->send(spectating(4).u32(0x40000010).u8(1));
    ASSERT_TRUE(pumpUntilEvents(",true);"));
    EXPECT_NE(takeEvents().find("onCreatureSpectatableChange("), std::string::npos);
    EXPECT_TRUE(monster->isSpectatable());

    // An unknown kind ends its message: the count after it in the same message is never read.
    const size_t logStart = g_logger.history().size();
    server->send(spectating(6).opcode(0xFD).u8(3).u16(6));
    server->send(spectating(3).u16(7));
    ASSERT_TRUE(pumpUntilEvents("onSpectatorCount(7);"));
    EXPECT_EQ(takeEvents(), "onSpectatorCount(7);");
    EXPECT_EQ(loggedSince(logStart, "unknown spectate message"), 1);
}

} // namespace
