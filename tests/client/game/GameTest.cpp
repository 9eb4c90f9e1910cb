/*
 * Tests the game's session logic against a bare socket held by the test: login checks, pings, the
 * connection watch, logouts, errors and reset. The peer sends no challenge, so requests can be
 * read without a key, and the running state is reached by calling processGameStart directly.
 * login() opens the connection and fills in the peer, so it comes before any request is read.
 * nextRequest takes one frame per call in the order sent, which means earlier frames have to be
 * read past, and lua.events() hands out the events since its last call.
 */
#include "GameLuaEvents.h"
#include "GameTestSupport.h"
#include "framework/net/LoopbackPeer.h"

#include "client/world/LocalPlayer.h"
#include "client/world/WorldHooks.h"

#include "framework/core/Logger.h"
#include "framework/net/Connection.h"
#include "framework/util/checksum.h"
#include "framework/util/exception.h"

#include <gtest/gtest.h>

using namespace gametest;
using namespace nettest;

namespace {

/// A game logging in to a peer the test holds; frames go out checksummed and unencrypted until a
/// login packet is sent, which these tests never answer.
class GameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The connection's reads are timed on the driven clock, so silence passes as the test advances it.
        Connection::setActivityClock([this] { return harness.clock.clock().micros(); });
    }

    // Ends whatever login or game the test left, gives the network one turn to act on it, then
    // shuts it down. The activity clock is reset last because its lambda captures this fixture and
    // would otherwise refer to a destroyed object.
    void TearDown() override
    {
        harness.game.processDisconnect();
        Connection::poll();
        Connection::terminate();
        Connection::setActivityClock({});
    }

    Game& game() { return harness.game; }

    // Starts a login, waits for the connection and accepts the peer's end. The game is then
    // logging in, not online. A failed ASSERT returns only from this helper, so the calling test
    // would still go on.
    void login()
    {
        game().loginWorld("account", "password", "World", "127.0.0.1", listener.port(), "Knight");
        ASSERT_TRUE(pumpUntil([this] { return game().getProtocolGame()->isConnected(); }));
        peer = listener.accept();
        ASSERT_TRUE(peer.valid());
    }

    /// The payload of the next frame the client wrote, or "" when none came in the time.
    std::string nextRequest(std::chrono::milliseconds limit = 2s)
    {
        std::string length;
        pumpUntil(
            [&] {
                // The two length bytes may arrive apart, so they are gathered over several turns.
                // Asking for just the missing ones leaves the body in the socket.
                length += peer.receiveSome(2 - length.size(), 1ms);
                return length.size() == 2;
            },
            limit);
        if (length.size() < 2)
            return {};
        // The low byte comes first: 34 01 gives 0x134, or 308. The casts keep bytes from 0x80 up
        // from turning negative where char is signed.
        const size_t size = uint8_t(length[0]) | size_t(uint8_t(length[1])) << 8;
        const std::string body = peer.receive(size);
        // Skips the four checksum bytes without verifying them. A ping request has length 6: the
        // checksum and the payload 1D 00. A body shorter than four bytes reads as no request.
        return body.size() >= 4 ? body.substr(4) : std::string();
    }

    /// A checksummed frame carrying the payload behind its inner length, as the challenge comes.
    static std::string frame(const std::string& payload)
    {
        // The second byte is made a string because adding two chars would add their numbers. The
        // payload 1D 00 becomes 02 00 1D 00.
        std::string body = char(payload.size() & 0xFF) + std::string(1, char(payload.size() >> 8)) + payload;
        // Covers the inner length as well as the payload, so it has to be computed after the
        // length is put in front.
        const uint32_t sum = stdext::adler32(reinterpret_cast<const uint8_t*>(body.data()), body.size());
        body = std::string(reinterpret_cast<const char*>(&sum), 4) + body;
        // The outer length counts the checksum too: for the payload 1D 00 it is 4 + 2 + 2 = 8.
        return char(body.size() & 0xFF) + std::string(1, char(body.size() >> 8)) + body;
    }

    /// Runs the driven clock in steps of 10 ms, for the connection watch.
    void watchFor(int millis)
    {
        for (int elapsed = 0; elapsed < millis; elapsed += 10) {
            // Polling before each step lets bytes that have already arrived be read at the current
            // time and not 10 ms later. A span that is no multiple of 10 is rounded up, so 15
            // takes two steps.
            Connection::poll();
            harness.advance(10);
        }
    }

    GameLuaEvents lua;
    GameHarness harness;
    Listener listener;
    Socket peer;
};

} // namespace

TEST_F(GameTest, ASecondLoginIsRefusedAndTheFirstGoesOn)
{
    login();
    // Kept to compare identity afterwards: the refused login must neither replace nor close the
    // first one's protocol.
    const auto protocol = game().getProtocolGame();
    EXPECT_TRUE(game().isLogging());
    EXPECT_EQ(game().getCharacterName(), "Knight");
    EXPECT_EQ(game().getWorldName(), "World");
    try {
        game().loginWorldWithToken("token", "Other", "127.0.0.1", listener.port(), "Mage", false);
        FAIL() << "a second login was taken";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "Unable to login into a world while already online or logging.");
    }
    EXPECT_EQ(game().getProtocolGame(), protocol);
    EXPECT_EQ(game().getCharacterName(), "Knight");
    EXPECT_TRUE(protocol->isConnected());
}

TEST_F(GameTest, CredentialsThatCannotTravelAreRefusedBeforeAnythingIsSent)
{
    // Longer on its own than the 128-byte block worked out at the end of this test, whichever
    // field carries it.
    const std::string secret(200, 's');
    struct Case
    {
        std::function<void()> login;
        const char* error;
    };
    const std::vector<Case> cases = {
        {[&] { game().loginWorld("account", secret, "World", "127.0.0.1", listener.port(), "Knight"); },
         "Unable to login: the account name and password are too long."},
        {[&] { game().loginWorld(secret, "password", "World", "127.0.0.1", listener.port(), "Knight"); },
         "Unable to login: the account name and password are too long."},
        {[&] { game().loginWorldWithToken(secret, "World", "127.0.0.1", listener.port(), "Knight", false); },
         "Unable to login: the login token is too long."},
        {[&] {
             game().loginWorld("account", "password", "World", "127.0.0.1", listener.port(), std::string(65500, 'k'));
         },
         "Unable to login: the character name is too long."},
    };
    for (const Case& c : cases) {
        try {
            c.login();
            ADD_FAILURE() << "taken: " << c.error;
        } catch (const stdext::exception& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        // A refusal has to leave no half-begun login behind. If it did, the next case would fail
        // with the message about already logging in instead of its own.
        EXPECT_FALSE(game().getProtocolGame());
        EXPECT_FALSE(game().isLogging());
        EXPECT_TRUE(game().getCharacterName().empty());
    }
    // The checks come before connecting, so nobody has reached the listener.
    EXPECT_FALSE(listener.accept(100ms).valid());
    for (const auto& entry : g_logger.history())
        EXPECT_EQ(entry.line.find(secret), std::string::npos);

    // The largest block that fits the 128-byte key is taken: 1 + 16 + (2 + 51) + (2 + 50) + 6 = 128.
    EXPECT_NO_THROW(
        game().loginWorld(std::string(51, 'a'), std::string(50, 'p'), "World", "127.0.0.1", listener.port(), "Knight"));
    // Ends the login just taken. While it lasted, the next call would throw for that reason alone,
    // and the size limit would go untested.
    game().processDisconnect();
    // One more letter in the account name makes 129 bytes, one too many.
    EXPECT_THROW(
        game().loginWorld(std::string(52, 'a'), std::string(50, 'p'), "World", "127.0.0.1", listener.port(), "Knight"),
        stdext::exception);
}

TEST_F(GameTest, OnePingIsOutstandingAndItsAnswerMeasuresTheTime)
{
    login();
    game().processGameStart();
    EXPECT_EQ(toHex(nextRequest()), "A0 00 00 01 00"); // fight modes: chase 0, safe fight on, PvP 0
    EXPECT_EQ(lua.events(), "onGameStart();");

    game().ping();
    game().ping();
    EXPECT_EQ(toHex(nextRequest()), "1D 00");
    EXPECT_EQ(nextRequest(200ms), "");
    // No answer has been measured and the driven clock has not moved since the ping, so the value
    // is still -1.
    EXPECT_EQ(game().getPing(), -1);

    harness.advance(40);
    // The answer is delivered by a direct call, so the measured time is exactly the 40 ms advanced
    // above.
    game().processPingBack();
    EXPECT_EQ(game().getPing(), 40);
    EXPECT_EQ(lua.events(), "onPingBack(40);");

    // The next ping follows the ping delay; while it is unanswered the value grows with the wait.
    harness.advance(999);
    // The delay counts from the answer, not from the previous ping: the first ping left at 0 and
    // was answered at 40, and the next leaves at 1040.
    EXPECT_EQ(nextRequest(100ms), "");
    harness.advance(1);
    EXPECT_EQ(toHex(nextRequest()), "1D 00");
    harness.advance(300);
    EXPECT_EQ(game().getPing(), 300);
    // Five ping delays pass without an answer, and still no second ping joins the one outstanding.
    harness.advance(5000);
    EXPECT_EQ(nextRequest(100ms), "");
}

TEST_F(GameTest, APingAnswerNobodyAskedForIsLoggedAndKeepsTheValue)
{
    const size_t logStart = g_logger.history().size();
    game().processPingBack();
    EXPECT_EQ(lua.events(), "onPingBack(-1);");
    EXPECT_EQ(game().getPing(), -1);
    const auto history = g_logger.history();
    // Guards the index below: history[logStart] is the first entry written after the mark and
    // exists only if something was logged.
    ASSERT_GT(history.size(), logStart);
    EXPECT_NE(history[logStart].line.find("got an invalid ping from server"), std::string::npos);
    EXPECT_EQ(history[logStart].level, Fw::LogError);
}

TEST_F(GameTest, ASilentConnectionIsReportedFailingOnceAndClearedByTheNextRead)
{
    game().setConnectionCheckTimes(10, 150);
    // Far beyond the time this test lets pass, so the game sends no ping of its own accord.
    game().setPingDelay(1000000);
    login();
    game().processGameStart();
    nextRequest();
    lua.events();

    // More than twice the 150 set above, so the silence goes on well after it was reported, and
    // the event still must not repeat.
    watchFor(400);
    EXPECT_EQ(lua.events(), "onConnectionFailing(true);");
    EXPECT_FALSE(game().isConnectionOk());

    peer.send(frame(hex("1D 00")));
    ASSERT_TRUE(pumpUntil([this] {
        // The clock has to move inside the wait, because the watch that clears the failure runs on
        // driven time.
        harness.advance(10);
        return game().isConnectionOk();
    }));
    harness.advance(10);
    EXPECT_EQ(lua.events(), "onPing();onConnectionFailing(false);");
}

TEST_F(GameTest, TheGameEndClearsAFailingConnectionAfterItsOwnEvent)
{
    game().setConnectionCheckTimes(10, 150);
    game().setPingDelay(1000000);
    login();
    game().processGameStart();
    watchFor(400);
    lua.events();

    game().forceLogout();
    EXPECT_EQ(lua.events(), "onGameEnd();onConnectionFailing(false);");
    EXPECT_FALSE(game().getProtocolGame());
    EXPECT_EQ(game().getCharacterName(), "");
    EXPECT_EQ(game().getWorldName(), "");
    // The logout request left before the connection closed.
    nextRequest();
    // The frame read just before was the fight modes sent at the game start; this one is the
    // logout.
    EXPECT_EQ(toHex(nextRequest()), "14 00");
    EXPECT_TRUE(peer.peerClosed());
}

TEST_F(GameTest, CancellingALoginSendsTheLogoutAndEndsNoGame)
{
    login();
    game().cancelLogin();
    EXPECT_EQ(toHex(nextRequest()), "14 00");
    EXPECT_TRUE(peer.peerClosed());
    // No game had started, so its end is not announced either.
    EXPECT_EQ(lua.events(), "");
    EXPECT_FALSE(game().getProtocolGame());
    EXPECT_FALSE(game().isLogging());
}

TEST_F(GameTest, AHandlerThatLogsOutEndsTheMessageItCameIn)
{
    g_lua.bindGlobalFunction("cancelLogin", [this] { game().cancelLogin(); });
    g_lua.bindGlobalFunction("forceLogout", [this] { game().forceLogout(); });
    struct Case
    {
        const char* name;
        bool online;
        const char* handler;
        const char* records;
        const char* events;
    };
    // Records follow the one whose handler logs out. If parsing went on, they would add events
    // such as onLogin or onPing to the text. In the first case 14 00 is the opcode, 03 00 the text
    // length and 62 61 64 the letters "bad".
    const Case cases[] = {
        {"a login error", false,
         "g_game.onLoginError = function(m) events = events .. 'onLoginError(' .. m .. ');' cancelLogin() end",
         "14 00 03 00 62 61 64"                   // login error "bad"
         "17 00 01 00 00 10 64 00 01 07 08 00 00" // login
         "0F 00",                                 // enter game
         "onLoginError(bad);"},
        {"a death", true,
         "g_game.onDeath = function(a, b) events = events .. 'onDeath(' .. a .. ',' .. b .. ');' forceLogout() end",
         "28 00 03 04" // death
         "1D 00",      // ping
         "onDeath(3,4);onGameEnd();"},
    };
    for (const Case& c : cases) {
        // Each round logs in afresh, which is accepted only because the round before left no
        // protocol game behind.
        login();
        if (c.online)
            game().processGameStart();
        lua.events();
        lua.run(c.handler);
        // Holds the protocol through the call, since the handler makes the game let go of its own
        // pointer while parseMessage is still running.
        const ProtocolGamePtr protocol = game().getProtocolGame();
        protocol->parseMessage(message(hex(c.records)));
        EXPECT_EQ(lua.events(), c.events) << c.name;
        EXPECT_FALSE(game().isOnline()) << c.name;
        EXPECT_FALSE(game().getProtocolGame()) << c.name;
        // The Lua state is shared by the cases, so a handler left in place could log out again in
        // the next one.
        lua.run("g_game.onLoginError = nil g_game.onDeath = nil");
    }
}

TEST_F(GameTest, LogoutsWhileOfflineSendNothing)
{
    login();
    // Both need a running game. A login still under way is ended by cancelLogin instead, so this
    // one carries on.
    game().safeLogout();
    game().forceLogout();
    EXPECT_EQ(nextRequest(200ms), "");
    EXPECT_TRUE(game().isLogging());
}

TEST_F(GameTest, TheServerClosingEndsTheGameWithoutAnError)
{
    login();
    game().processGameStart();
    lua.events();
    peer.close();
    ASSERT_TRUE(pumpUntil([this] { return !game().getProtocolGame(); }));
    EXPECT_EQ(lua.events(), "onGameEnd();");
    EXPECT_FALSE(game().isOnline());
    EXPECT_EQ(game().getCharacterName(), "");
}

TEST_F(GameTest, AnotherConnectionErrorIsReportedBeforeTheGameEnds)
{
    login();
    game().processGameStart();
    lua.events();
    // An error other than an orderly close by the peer, which ends the game without any error
    // event. The expected text is built from the error itself because its wording and number vary
    // by platform.
    const auto error = std::make_error_code(std::errc::connection_reset);
    game().processConnectionError(error);
    EXPECT_EQ(lua.events(),
              "onConnectionError(" + error.message() + "," + std::to_string(error.value()) + ");onGameEnd();");
    EXPECT_FALSE(game().getProtocolGame());

    // Without a protocol game nothing is reported at all.
    game().processConnectionError(error);
    EXPECT_EQ(lua.events(), "");
}

TEST_F(GameTest, TheGameStartLoadsTheFootprintsAndSpectatorsSendNoFightModes)
{
    std::vector<std::string> loaded;
    // Notes each path in the order asked for and returns an empty texture, which the game start
    // accepts. It has to be set before processGameStart, where the loading happens.
    game().setTextureLoader([&](const std::string& path) {
        loaded.push_back(path);
        return TexturePtr();
    });
    game().loginWorldWithToken("token", "World", "127.0.0.1", listener.port(), "Knight", true);
    ASSERT_TRUE(pumpUntil([this] { return game().getProtocolGame()->isConnected(); }));
    peer = listener.accept();
    EXPECT_TRUE(game().isSpectating());
    // A spectator's login does not keep the character name it was given.
    EXPECT_EQ(game().getCharacterName(), "");

    game().processGameStart();
    EXPECT_EQ(loaded, (std::vector<std::string>{
                          "/images/game/footprints/base_north.png", "/images/game/footprints/base_east.png",
                          "/images/game/footprints/base_south.png", "/images/game/footprints/base_west.png"}));
    EXPECT_EQ(nextRequest(200ms), "");
    EXPECT_FALSE(game().canPerformGameAction());
}

TEST_F(GameTest, AResetRestoresTheInitialStateButKeepsTheNames)
{
    login();
    game().processGameStart();
    // This and the next two calls move values away from their defaults, so that the reset has
    // something to restore.
    game().processDeath(1, 2);
    game().setServerBeat(75);
    game().setCanReportBugs(true);
    game().resetGameStates();
    EXPECT_FALSE(game().isOnline());
    EXPECT_FALSE(game().isDead());
    EXPECT_EQ(game().getServerBeat(), 50);
    EXPECT_FALSE(game().canReportBugs());
    EXPECT_EQ(game().getPing(), -1);
    EXPECT_TRUE(game().isSafeFight());
    // The reset leaves the connection and the names alone; they go when the game or login ends.
    EXPECT_EQ(game().getCharacterName(), "Knight");
    EXPECT_TRUE(game().getProtocolGame());
}

TEST_F(GameTest, TheWorldFindsTheLocalPlayerThroughTheGameOnceItIsInitialised)
{
    game().init();
    EXPECT_FALSE(world::localPlayer());
    login();
    // The player exists as soon as the login begins, before the server has sent anything.
    ASSERT_TRUE(game().getLocalPlayer());
    EXPECT_EQ(world::localPlayer(), game().getLocalPlayer());
    // Set on the game and read through the world's hooks, which shows that both lead to the same
    // state.
    game().enableTileThingLuaCallback(true);
    EXPECT_TRUE(worldHooks()->isTileThingLuaCallbackEnabled());

    game().cancelLogin();
    // Takes the hooks away from the world, so no pointer to this game is left when the harness
    // destroys it.
    game().terminate();
    EXPECT_EQ(worldHooks(), nullptr);
}
