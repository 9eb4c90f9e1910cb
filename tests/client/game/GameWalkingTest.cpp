#include "GameSessionFixture.h"

#include "client/map/Minimap.h"
#include "client/world/Map.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/WorldTime.h"

#include "framework/core/AsyncDispatcher.h"
#include "framework/core/EventDispatcher.h"
#include "framework/resources/FileStream.h"
#include "support/DatWriter.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>

using namespace gametest;
using namespace std::chrono_literals;

namespace {

/// The local player's auto-walk against the test server: the path search runs on the worker, the
/// game sends what it found, and the server's world moves the character step by step. The server
/// answers only when the test says so, so that what the client did before the answer can be seen.
class GameWalkingTest : public GameSessionTest
{
protected:
    void SetUp() override
    {
        GameSessionTest::SetUp();
        g_things.init();
        DatWriter dat;
        dat.item().value(0, 100).group({}); // 100: the world's ground
        dat.creature().group({});
        ASSERT_TRUE(g_things.loadDat(std::make_shared<FileStream>("Velmora.dat", dat.plain()), "Velmora.dat"));

        // The player made at the login walks on the driven clock; path results come through the
        // process's dispatcher.
        harness.clock.setMicros(1'000'000);
        world::setTimeSource(&harness.clock.clock(), &harness.dispatcher);
        g_asyncDispatcher.init();
        game().init();
        pump = [this] {
            Connection::poll();
            g_dispatcher.poll();
            harness.dispatcher.poll();
        };

        GameTestServer::Options options;
        options.onLogin = [this](GameTestServer& s, const LoginPacket& login) {
            s.send(world.loginSequence(login.characterName));
        };
        server = std::make_unique<GameTestServer>(options);
        ASSERT_TRUE(loginAndWait());
        ASSERT_TRUE(pumpUntil(
            pump, [this] { return game().isOnline(); }, 5s));
        player = game().getLocalPlayer();
        ASSERT_TRUE(player);
        ASSERT_TRUE(settlesAt(kStart));
        ASSERT_TRUE(server->nextRequest(0xA0, 5s, pump)); // the fight modes of the game start
    }

    void TearDown() override
    {
        player = nullptr;
        game().terminate();
        GameSessionTest::TearDown();
        g_asyncDispatcher.terminate();
        g_minimap.clean();
        g_map.terminate();
        // What the world left for later (steps, disappearances) holds its creatures until it runs.
        g_dispatcher.poll();
        for (int i = 0; i < 10; ++i)
            harness.advance(1000);
        world::setTimeSource(nullptr, nullptr);
        g_things.terminate();
    }

    /// Pumps until the player stands on the square with no step of an auto-walk left to send.
    bool settlesAt(const Position& pos)
    {
        return pumpUntil(
            pump, [&] { return player->getPosition() == pos; }, 5s);
    }

    /// The server's world walks the request's steps.
    void answer(const ClientRequest& request)
    {
        for (const ServerMessage& message : world.answerWalk(request))
            server->send(message);
    }

    /// The next auto-walk request, decoded.
    std::optional<ClientRequest> nextAutoWalk()
    {
        std::optional<ClientRequest> request = server->nextRequest(0x64, 5s, pump);
        if (request)
            lastAutoWalk = describeRequest(*request);
        return request;
    }

    static std::string eastSteps(int count)
    {
        std::string text = std::to_string(count);
        for (int i = 0; i < count; ++i)
            text += ", 1";
        return text;
    }

    const Position kStart{100, 100, 7};
    TestWorld world;
    std::shared_ptr<LocalPlayer> player;
    std::string lastAutoWalk;
};

TEST_F(GameWalkingTest, AutoWalkShowsItsFirstStepAndEndsOnTheDestination)
{
    const Position goal{103, 100, 7};
    ASSERT_TRUE(player->autoWalk(goal, true));
    const auto request = nextAutoWalk();
    ASSERT_TRUE(request);
    EXPECT_EQ(lastAutoWalk, "sendAutoWalk((103,100,7), 1, 3, 1, 1, 1)");

    // The first step is on its way before the server's answer.
    EXPECT_TRUE(player->isPreWalking());
    EXPECT_EQ(player->getPrewalkingPosition(true), kStart.translated(1, 0));
    EXPECT_TRUE(player->isServerWalking());

    answer(*request);
    ASSERT_TRUE(settlesAt(goal));
    EXPECT_FALSE(player->isAutoWalking());
    EXPECT_FALSE(player->isPreWalking());
    EXPECT_EQ(g_map.getCentralPosition(), goal);
    EXPECT_TRUE(server->pendingRequests().empty());
}

TEST_F(GameWalkingTest, PathsBeyondTheServersLimitAreWalkedInPieces)
{
    // A corridor eastward that the minimap remembers, far beyond the squares in view.
    for (int x = 100; x <= 240; ++x) {
        for (int dy = -1; dy <= 1; ++dy) {
            const Position pos{x, 100 + dy, 7};
            g_minimap.getBlock(pos).tiles[MinimapBlock::tileIndex(pos)] = {
                uint8_t(dy == 0 ? MinimapFlagSeen : MinimapFlagSeen | MinimapFlagNotWalkable), 12, 10};
        }
    }

    const Position goal{230, 100, 7};
    player->autoWalk(goal);
    const auto first = nextAutoWalk();
    ASSERT_TRUE(first);
    EXPECT_EQ(lastAutoWalk, "sendAutoWalk((230,100,7), 0, " + eastSteps(127) + ")");

    // At the end of the first piece the rest is searched from there and sent.
    answer(*first);
    const auto second = nextAutoWalk();
    ASSERT_TRUE(second);
    EXPECT_EQ(lastAutoWalk, "sendAutoWalk((230,100,7), 0, " + eastSteps(3) + ")");
    EXPECT_EQ(player->getPosition(), kStart.translated(127, 0));

    answer(*second);
    ASSERT_TRUE(settlesAt(goal));
    EXPECT_FALSE(player->isAutoWalking());
}

TEST_F(GameWalkingTest, RefusedAutoWalkIsSentAgainAfterAPause)
{
    const Position goal{103, 100, 7};
    player->autoWalk(goal);
    ASSERT_TRUE(nextAutoWalk());

    // The server refuses the first step: it is taken back, the player stops, and 200 ms later the
    // search runs again.
    server->send(ServerMessage().opcode(0xB5).u8(Qvc::East));
    const auto stop = server->nextRequest(5s, pump);
    ASSERT_TRUE(stop);
    EXPECT_EQ(describeRequest(*stop), "sendStop()");
    EXPECT_FALSE(player->isPreWalking());
    EXPECT_EQ(player->getPrewalkingPosition(true), kStart);
    EXPECT_TRUE(player->isAutoWalking());

    harness.advance(199);
    for (int i = 0; i < 20; ++i)
        pump();
    EXPECT_TRUE(server->pendingRequests().empty());
    harness.advance(1);
    const auto retry = nextAutoWalk();
    ASSERT_TRUE(retry);
    EXPECT_EQ(lastAutoWalk, "sendAutoWalk((103,100,7), 0, 3, 1, 1, 1)");

    answer(*retry);
    ASSERT_TRUE(settlesAt(goal));
    EXPECT_FALSE(player->isAutoWalking());
}

TEST_F(GameWalkingTest, CancellingTheFightStopsTheAutoWalk)
{
    // The search is under way when the player cancels; its result is then dropped.
    player->autoWalk({103, 100, 7});
    game().cancelAttackAndFollow();
    EXPECT_FALSE(player->isAutoWalking());
    const auto request = server->nextRequest(5s, pump);
    ASSERT_TRUE(request);
    EXPECT_EQ(describeRequest(*request), "sendCancelAttackAndFollow()");

    g_asyncDispatcher.schedule([] {}).wait();
    for (int i = 0; i < 20; ++i)
        pump();
    EXPECT_TRUE(server->pendingRequests().empty());
    EXPECT_EQ(player->getPosition(), kStart);
}

} // namespace
