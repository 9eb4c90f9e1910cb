/*
 * Plays sessions over the loopback address between the game and a test server, covering login,
 * entering the game, pings, silence and both ends of a connection. A test makes the server send or
 * close, pumps the network until the Lua event text ends as expected, then compares that text
 * whole. takeEvents also empties the text, so events of an earlier step have to be taken before a
 * later exact comparison. Requests going the other way are read with nextRequest while the same
 * pump runs.
 */
#include "GameSessionFixture.h"

#include "client/world/LocalPlayer.h"

#include "framework/core/Logger.h"
#include "framework/net/Connection.h"
#include "framework/platform/Platform.h"
#include "support/GameTestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

using namespace gametest;
using namespace std::chrono_literals;

TEST_F(GameSessionTest, TheLoginPacketCarriesEveryFieldAndTheGameStarts)
{
    const auto login = loginAndWait();
    // The optional is dereferenced from here on, so an empty one has to stop the test.
    ASSERT_TRUE(login) << server->lastError();
    EXPECT_EQ(login->kind, 10);
    EXPECT_EQ(login->osType, 1); // Linux
    // SetUp calls setVersion(3, 14, 159), and the three numbers travel in separate fields.
    EXPECT_EQ(login->clientVersion, 3u);
    EXPECT_EQ(login->season, 14u);
    EXPECT_EQ(login->patch, 159u);
    EXPECT_EQ(login->reserved, 0);
    EXPECT_EQ(login->characterName, "Knight");
    EXPECT_EQ(login->machineId.size(), 64u);
    EXPECT_TRUE(std::all_of(login->machineId.begin(), login->machineId.end(),
                            [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }));
    EXPECT_EQ(login->datHash, "dat-digest");
    EXPECT_EQ(login->sprHash, "spr-digest");
    EXPECT_EQ(login->binHash, "bin-digest");
    EXPECT_EQ(login->modHash, "mod-digest");
    EXPECT_EQ(login->accountName, "acct5");
    EXPECT_EQ(login->password, "secret");
    // The client sends back both values of the server's challenge unchanged.
    EXPECT_EQ(login->challengeTimestamp, server->options().challengeTimestamp);
    EXPECT_EQ(login->challengeRandom, server->options().challengeRandom);
    EXPECT_EQ(login->recording, 0);

    enterGame();
    EXPECT_TRUE(game().isOnline());
    EXPECT_EQ(game().getServerBeat(), 100);
    EXPECT_TRUE(game().canReportBugs());
    ASSERT_TRUE(game().getLocalPlayer());
    EXPECT_EQ(game().getLocalPlayer()->getId(), 0x10000001u);
    EXPECT_EQ(game().getLocalPlayer()->getName(), "Knight");
    // The fight modes follow the game start, encrypted with the key of the login packet.
    const auto modes = server->nextRequest(0xA0, 5s, pump);
    ASSERT_TRUE(modes);
    // The bytes after the opcode: chase 0, safe fight 1, PvP 0.
    EXPECT_EQ(toHex(modes->payload), "00 01 00");
    EXPECT_TRUE(game().canPerformGameAction());
    server->send(ServerMessage().death(3, 4));
    ASSERT_TRUE(pumpUntilEvents("onDeath(3,4);"));
    EXPECT_TRUE(game().isDead());
    EXPECT_FALSE(game().canPerformGameAction());

    // Nothing of the credentials reached the log.
    for (const auto& entry : g_logger.history()) {
        EXPECT_EQ(entry.line.find("secret"), std::string::npos) << entry.line;
        EXPECT_EQ(entry.line.find("acct5"), std::string::npos) << entry.line;
    }
}

TEST_F(GameSessionTest, ATokenLoginSendsTheTokenAndTheSpectateFlag)
{
    game().loginWorldWithToken("a-token", "World", "127.0.0.1", server->port(), "Knight", true);
    const auto login = server->waitForLogin(5s, pump);
    ASSERT_TRUE(login) << server->lastError();
    EXPECT_EQ(login->kind, 11);
    EXPECT_EQ(login->token, "a-token");
    EXPECT_EQ(login->spectate, 1);
    // A token takes the place of the account name and password, so both fields travel empty.
    EXPECT_EQ(login->accountName, "");
    EXPECT_EQ(login->password, "");
}

TEST_F(GameSessionTest, PingsGoBothWays)
{
    // Replaces the fixture's server before the login, because loginAndWait takes the port from
    // whichever server is held at that moment.
    server = std::make_unique<GameTestServer>(GameTestServer::Options{.answerPings = true});
    ASSERT_TRUE(loginAndWait());
    enterGame();

    game().ping();
    // The tail matches whatever time the answer measured, so the event's name is checked
    // separately below.
    ASSERT_TRUE(pumpUntilEvents(");"));
    const std::string events = takeEvents();
    EXPECT_EQ(events.rfind("onPingBack(", 0), 0u) << events;
    EXPECT_GE(game().getPing(), 0);

    server->send(ServerMessage().ping());
    ASSERT_TRUE(pumpUntilEvents("onPing();"));
    EXPECT_TRUE(server->nextRequest(0x1E, 5s, pump));
}

TEST_F(GameSessionTest, SilenceRaisesConnectionFailingOnceAndAMessageClearsIt)
{
    game().setConnectionCheckTimes(10, 300);
    driveConnectionClock();
    ASSERT_TRUE(loginAndWait());
    enterGame();

    // The watch and the connection's reads both run on the driven clock: 700 ms pass without a message.
    for (int i = 0; i < 70; ++i) {
        Connection::poll();
        harness.advance(10);
    }
    // The silence lasts well past the 300 set above, yet one event is raised and the connection
    // stays up.
    EXPECT_EQ(takeEvents(), "onConnectionFailing(true);");
    EXPECT_TRUE(game().getProtocolGame()->isConnected());

    server->send(ServerMessage().loginMessage("still here"));
    ASSERT_TRUE(pumpUntilEvents("onLoginMessage(still here);"));
    takeEvents();
    // Reading the message raises no recovery event by itself. The watch notices it on its next
    // step, so the clock has to move once more.
    harness.advance(10);
    EXPECT_EQ(takeEvents(), "onConnectionFailing(false);");
}

TEST_F(GameSessionTest, TheServerClosingEndsTheGameWithoutAnError)
{
    ASSERT_TRUE(loginAndWait());
    enterGame();
    server->closeConnection();
    ASSERT_TRUE(pumpUntilEvents("onGameEnd();"));
    // Comparing the whole text also rules out an onConnectionError before the end.
    EXPECT_EQ(takeEvents(), "onGameEnd();");
    EXPECT_FALSE(game().getProtocolGame());
    EXPECT_EQ(game().getCharacterName(), "");
    EXPECT_FALSE(game().getLocalPlayer());
}

TEST_F(GameSessionTest, AChallengeOfTheWrongSizeIsDroppedAndNoLoginLeaves)
{
    GameTestServer::Options options;
    // The bytes include zeros, so the length 9 is given; without it the string would stop at the
    // first zero and hold one byte.
    options.firstPayload = std::string("\x09\x00\x1F\x00\x01\x02\x03\x04\x05", 9);
    server = std::make_unique<GameTestServer>(options);
    // The log history is shared by the tests of this process, so only entries after this mark
    // count.
    const size_t logStart = g_logger.history().size();
    game().loginWorld("acct5", "secret", "World", "127.0.0.1", server->port(), "Knight");
    EXPECT_FALSE(server->waitForLogin(1s, pump));
    const auto history = g_logger.history();
    EXPECT_TRUE(std::any_of(history.begin() + long(logStart), history.end(), [](const auto& entry) {
        return entry.line.find("invalid message size") != std::string::npos;
    }));
    // The dropped challenge does not end the attempt: the game still counts as logging in until
    // TearDown disconnects it.
    EXPECT_TRUE(game().isLogging());
}
