/*
 * Checks that recorded server messages, fed back to the client by a playback, produce the same
 * world as the live session did. The fixture first lives a session or writes a recording by hand,
 * then starts the playback and compares text snapshots of the map. Two clocks matter: the game's
 * clock moves only when a test advances it, while the sockets run in real time and need repeated
 * turns to deliver anything. A test therefore advances the clock first and pumps afterwards. Lua
 * events are collected along the way, since they show when games and playbacks start and end.
 */
#include "GameLuaEvents.h"
#include "GameTestSupport.h"

#include "client/recording/RecordingPlayer.h"
#include "client/world/Creature.h"
#include "client/world/Item.h"
#include "client/world/LocalPlayer.h"
#include "client/world/Map.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/Tile.h"
#include "client/world/WorldTime.h"

#include "framework/net/Connection.h"
#include "framework/net/Server.h"
#include "framework/platform/Platform.h"
#include "framework/resources/FileStream.h"
#include "framework/resources/ResourceManager.h"
#include "support/DatWriter.h"
#include "support/Files.h"
#include "support/GameTestServer.h"
#include "support/PumpUntil.h"
#include "support/RecordingFileWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fmt/format.h>

using namespace gametest;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kPlayerId = 0x10000001;
constexpr uint32_t kMonsterId = 0x40000001;
// Item ids follow the order in which SetUp writes the items, the first being 100, so both
// constants must change along with that order.
constexpr uint16_t kGround = 100;
constexpr uint16_t kSword = 101;
const WirePosition kCentre{100, 100, 7};

/// Every square of the map with its stack in order ("i<id>" items, "c<id>" creatures), the centre and
/// the local player: what the client made of the messages it was sent.
std::string mapState(const Game& game)
{
    std::vector<std::string> squares;
    for (const TilePtr& tile : g_map.getTiles()) {
        const Position& p = tile->getPosition();
        // The zero padding makes the text sort like the numbers: 00099 comes before 00100, where
        // unpadded 99 would come after 100.
        std::string square = fmt::format("{:05},{:05},{:02}:", p.x, p.y, p.z);
        for (const ThingPtr& thing : tile->getThings())
            square += thing->isCreature() ? fmt::format(" c{:x}", thing->getId()) : fmt::format(" i{}", thing->getId());
        squares.push_back(square);
    }
    // Sorting makes two snapshots equal whenever their squares are, whatever order the map hands
    // its tiles out in.
    std::sort(squares.begin(), squares.end());
    const Position& centre = g_map.getCentralPosition();
    std::string state = fmt::format("centre {},{},{}\n", centre.x, centre.y, centre.z);
    if (const auto& player = game.getLocalPlayer())
        state += fmt::format("player {:x} {}\n", player->getId(), player->getName());
    for (const std::string& square : squares)
        state += square + "\n";
    return state;
}

CreatureRecord creature(uint32_t id, uint8_t type, const std::string& name)
{
    CreatureRecord record;
    record.id = id;
    record.type = type;
    record.name = name;
    return record;
}

/// A session of three server messages, lived against the test game server and then played back from
/// a recording of the same payloads through the local server on 127.0.0.1:7172.
class GamePlaybackTest : public testing::Test
{
protected:
    // The item types must be loaded and the time source set before a message reaches the map. The
    // clock gets its start value before the world is pointed at it, so nothing in the world reads
    // an earlier time.
    void SetUp() override
    {
        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.setWriteDir(m_temp.path().string()));
        g_platform.computeMachineId();

        g_things.init();
        DatWriter dat;
        dat.item().value(0, 100).group({}); // 100 ground
        dat.item().group({});               // 101 sword
        dat.creature().group({});
        ASSERT_TRUE(g_things.loadDat(std::make_shared<FileStream>("Velmora.dat", dat.plain()), "Velmora.dat"));

        harness.clock.setMicros(1'000'000);
        world::setTimeSource(&harness.clock.clock(), &harness.dispatcher);
        g_map.init();
        game().setPingDelay(1000000);
    }

    // Connections end before the map, and the map before the time source. The time source points
    // into the harness, so it is reset while the harness still exists, but only after the advances
    // below, which need it to run the creatures' timed work.
    void TearDown() override
    {
        game().stopPlayback();
        game().processDisconnect();
        // Only liveStates() creates the server; tests that write their recording by hand have
        // none.
        if (m_server)
            m_server->waitForDisconnect(2s, [] { Connection::poll(); });
        Connection::poll();
        Connection::terminate();
        g_map.terminate();
        g_map.setCentralPosition(Position());
        // The creatures' walks and deferred steps hold them until they run out.
        for (int i = 0; i < 10; ++i)
            harness.advance(60000);
        world::setTimeSource(nullptr, nullptr);
        g_things.terminate();
        g_resources.terminate();
    }

    Game& game() { return harness.game; }

    /// The three messages: the login with the map (ground, the player, a monster), a sword laid on a
    /// square, the monster's step east.
    std::vector<ServerMessage> session() const
    {
        TestMap map;
        map.fillFloor(kCentre, kGround);
        map.addCreature(kCentre, creature(kPlayerId, 0, "Knight"));
        map.addCreature({103, 102, 7}, creature(kMonsterId, 1, "rat"));
        // The sword goes onto a copy, so the login message still describes the square without it.
        // The update takes the whole square from the copy, which gives a stack of two: the ground
        // and the sword.
        TestMap withSword = map;
        withSword.addItem({101, 100, 7}, kSword);
        return {
            ServerMessage().login(kPlayerId).enterGame().mapDescription(kCentre, map),
            ServerMessage().tileUpdate({101, 100, 7}, withSword),
            ServerMessage().creatureMove(kMonsterId, {104, 102, 7}),
        };
    }

    /// One turn of the network and of the game's timed work, without moving the clock.
    void turn()
    {
        // The network goes first, so work that a message puts on the dispatcher can run in the
        // same turn. Reading the Lua events takes them out of the collector, hence the running log
        // in m_events.
        Connection::poll();
        harness.dispatcher.poll();
        m_events += lua.events();
    }

    bool pumpUntilState(const std::string& state)
    {
        // The clock stands still while this waits, so a record that is not due yet can't arrive;
        // advance the clock before calling.
        return pumpUntil([&] { turn(); }, [&] { return mapState(game()) == state; });
    }

    bool pumpUntilEvent(const std::string& event)
    {
        // Searches everything collected since m_events was last cleared, so an event from earlier
        // in the test satisfies it at once.
        return pumpUntil([&] { turn(); }, [&] { return m_events.find(event) != std::string::npos; });
    }

    /// The map state after each message of the session, lived against the test game server and
    /// recorded as "recordings/live.velcam", a message each second; the game stays online when asked to.
    std::vector<std::string> liveStates(bool stayOnline = false)
    {
        const std::vector<ServerMessage> messages = session();
        GameTestServer::Options options;
        // The callback owns a copy of the first message, because the server keeps its options
        // beyond this function, when the local messages are gone.
        options.onLogin = [first = messages[0]](GameTestServer& server, const LoginPacket&) { server.send(first); };
        m_server = std::make_unique<GameTestServer>(options);
        // Recording starts before the login, so that the login message becomes the first record,
        // at 0 ms.
        game().startRecording("live.velcam", "Knight");
        EXPECT_TRUE(game().isRecording());
        game().loginWorld("acct", "secret", "World", "127.0.0.1", m_server->port(), "Knight");
        EXPECT_TRUE(pumpUntilEvent("onGameStart();"));

        std::vector<std::string> states;
        for (size_t i = 0; i < messages.size(); ++i) {
            // The first message was already sent by the login callback, so its state is only
            // noted. The others are sent one second apart, which stamps the records 0, 1000 and
            // 2000 ms.
            if (i > 0) {
                harness.clock.advanceMillis(1000);
                m_server->send(messages[i]);
                // Any difference ends the wait. That works because each later message alters the
                // map once: the sword appears, then the monster moves from x 103 to 104.
                const std::string before = states.back();
                EXPECT_TRUE(pumpUntil([&] { turn(); }, [&] { return mapState(game()) != before; }));
            }
            states.push_back(mapState(game()));
        }
        game().stopRecording();
        // Without this the live world would still be on the map, and a playback could match an
        // expected state before it had delivered a record.
        if (!stayOnline) {
            game().processDisconnect();
            m_server->waitForDisconnect(2s, [] { Connection::poll(); });
            g_map.clean();
        }
        // Drops the live session's events, so that the exact comparison in startPlayback() sees
        // only what the start itself raises.
        lua.events();
        m_events.clear();
        return states;
    }

    /// Writes the session as "recordings/<name>": a record per message, one second apart.
    void writeRecording(const std::string& name, const std::vector<ServerMessage>& messages)
    {
        TestRecording recording;
        recording.name = "Knight";
        recording.seconds = uint32_t(messages.size());
        recording.packets = uint32_t(messages.size());
        // Three messages give the times 0, 1000 and 2000 ms. No signature is set, so the whole
        // recording is played.
        for (size_t i = 0; i < messages.size(); ++i)
            recording.records.emplace_back(uint32_t(i * 1000), messages[i].bytes());
        writeFile(m_temp.path() / "recordings" / name, recording.bytes());
    }

    /// Starts the playback and waits until the records due at 0 s are in the world.
    void startPlayback(const std::string& expectedState, const std::string& firstEvents = "onPlaybackEnd();")
    {
        // The events are read before any turn, so they are those raised inside the call itself.
        // The first record needs the network and arrives only in the pumping at the end.
        ASSERT_TRUE(game().startPlayback("live.velcam"));
        // Every start ends what ran before, also when nothing did.
        EXPECT_EQ(lua.events(), firstEvents);
        EXPECT_TRUE(game().isPlayback());
        EXPECT_EQ(game().getCharacterName(), "Knight");
        ASSERT_TRUE(pumpUntilState(expectedState)) << mapState(game());
    }

    // Members are destroyed in reverse order: the test server goes before the harness with the
    // game, the harness before the event collector, and the temporary directory last. Keep that
    // order when adding members.
    TempDir m_temp;
    GameLuaEvents lua;
    GameHarness harness;
    std::unique_ptr<GameTestServer> m_server;
    std::string m_events;
};

TEST_F(GamePlaybackTest, ARecordedSessionPlaysBackIntoTheSameWorldAtTheRecordedPace)
{
    const std::vector<std::string> live = liveStates(true);
    ASSERT_EQ(live.size(), 3u);

    // The live game ends first.
    startPlayback(live[0], "onGameEnd();onPlaybackEnd();");
    EXPECT_TRUE(m_server->waitForDisconnect(2s, [] { Connection::poll(); }));
    EXPECT_NE(m_events.find("onGameStart();"), std::string::npos);
    EXPECT_TRUE(game().isOnline());
    // The length is in seconds, the position in milliseconds: the last record at 2000 ms gives 2.
    EXPECT_EQ(game().getPlaybackTime(), 2u);

    // The second record is due at 1 s of the playback clock, not before.
    harness.clock.advanceMillis(999);
    // That something does not happen can't be waited for, so a fixed number of turns gives a
    // record sent too early the chance to show up.
    for (int i = 0; i < 20; ++i)
        turn();
    EXPECT_EQ(mapState(game()), live[0]);
    EXPECT_EQ(game().getPlaybackPosition(), 999u);
    harness.clock.advanceMillis(1);
    ASSERT_TRUE(pumpUntilState(live[1])) << mapState(game());

    game().setPlaybackSpeed(2.0f);
    // At double speed 500 ms of the clock count as 1000 ms of playback, which takes the position
    // from 1000 to 2000 and makes the third record due.
    harness.clock.advanceMillis(500);
    ASSERT_TRUE(pumpUntilState(live[2])) << mapState(game());
    EXPECT_EQ(game().getPlaybackPosition(), 2000u);
}

TEST_F(GamePlaybackTest, SeekingBackRebuildsTheWorldFromTheFirstRecordAndForwardCatchesUp)
{
    const std::vector<std::string> live = liveStates();
    startPlayback(live[0]);
    harness.clock.advanceMillis(2000);
    ASSERT_TRUE(pumpUntilState(live[2]));

    // Back to 0 s: every record again up to the first one past 0 s, the one at 1 s.
    game().seekPlayback(0);
    ASSERT_TRUE(pumpUntilState(live[1])) << mapState(game());
    // The position is the time of the record that ended the seek, not the 0 s asked for.
    EXPECT_EQ(game().getPlaybackPosition(), 1000u);

    game().seekPlayback(2);
    ASSERT_TRUE(pumpUntilState(live[2])) << mapState(game());

    // Beyond the length nothing moves.
    game().seekPlayback(4);
    EXPECT_EQ(game().getPlaybackPosition(), 2000u);
    EXPECT_TRUE(game().isPlayback());
}

TEST_F(GamePlaybackTest, APausedPlaybackKeepsTheClientAliveWithPingsAndStopEndsTheGame)
{
    const std::vector<std::string> live = liveStates();
    startPlayback(live[0]);

    game().pausePlayback();
    EXPECT_TRUE(game().isPlaybackPaused());
    // The ping falls due after 5000 ms of pause, so 4999 ms must stay silent and one more must
    // raise it.
    harness.clock.advanceMillis(4999);
    harness.dispatcher.poll();
    for (int i = 0; i < 20; ++i)
        turn();
    EXPECT_EQ(m_events.find("onPing();"), std::string::npos);
    harness.clock.advanceMillis(1);
    ASSERT_TRUE(pumpUntilEvent("onPing();"));
    EXPECT_EQ(game().getPlaybackPosition(), 0u);
    EXPECT_EQ(mapState(game()), live[0]);

    game().resumePlayback();
    // The five paused seconds do not count: the position is still 0, and the second record needs a
    // full 1000 ms from here.
    harness.clock.advanceMillis(1000);
    ASSERT_TRUE(pumpUntilState(live[1]));

    m_events.clear();
    game().stopPlayback();
    // Every turn has emptied the collector, so this holds just what the stop raised, before it
    // returned.
    EXPECT_EQ(lua.events(), "onGameEnd();onPlaybackEnd();");
    EXPECT_FALSE(game().isPlayback());
    EXPECT_FALSE(game().isOnline());
    EXPECT_EQ(game().getPlaybackPosition(), 0u);
    EXPECT_EQ(game().getCharacterName(), "");
    // The local port is free again.
    EXPECT_NE(Server::create(Game::kPlaybackPort), nullptr);
}

TEST_F(GamePlaybackTest, ThePlaybackEndsAfterItsLastRecord)
{
    writeRecording("live.velcam", session());
    ASSERT_TRUE(game().startPlayback("live.velcam"));
    ASSERT_TRUE(pumpUntilEvent("onGameStart();"));
    // Reaches the time of the last record exactly. The playback outlasts that record by a short
    // delay, which the further 100 ms below cover.
    harness.clock.advanceMillis(2000);
    for (int i = 0; i < 20; ++i)
        turn();
    EXPECT_TRUE(game().isPlayback());
    harness.clock.advanceMillis(100);
    ASSERT_TRUE(pumpUntilEvent("onPlaybackEnd();"));
    EXPECT_FALSE(game().isPlayback());
    // The two events must be adjacent in the log, the game's end first.
    EXPECT_NE(m_events.find("onGameEnd();onPlaybackEnd();"), std::string::npos);
}

TEST_F(GamePlaybackTest, TerminatingTheGameStopsThePlaybackAndFreesThePort)
{
    writeRecording("live.velcam", session());
    ASSERT_TRUE(game().startPlayback("live.velcam"));
    ASSERT_TRUE(pumpUntilEvent("onGameStart();"));
    game().terminate();
    // No turn runs after terminate(), so the playback, the protocol and the port must all be gone
    // when it returns.
    EXPECT_FALSE(game().isPlayback());
    EXPECT_EQ(game().getProtocolGame(), nullptr);
    EXPECT_NE(Server::create(Game::kPlaybackPort), nullptr);
}

TEST_F(GamePlaybackTest, AValidlySignedRecordingEndsWithItsLastSignedRecord)
{
    const std::vector<ServerMessage> messages = session();
    TestRecording recording;
    recording.name = "Knight";
    // Deliberately longer than the signed part, so that the test can tell which of the two sets
    // the playback's length.
    recording.seconds = 75;
    recording.packets = 3;
    recording.records = {{0, messages[0].bytes()}, {61200, messages[1].bytes()}, {70000, messages[2].bytes()}};
    recording.signedPackets = 2;
    const TestSigningKey key;
    // Signing comes last, because the signed text is built from the records and the count as they
    // stand at this moment.
    recording.signature = key.sign(recording.signedText());
    writeFile(m_temp.path() / "recordings" / "signed.velcam", recording.bytes());
    game().setRecordingPublicKey(key.modulusHex());

    ASSERT_TRUE(game().startPlayback("signed.velcam"));
    EXPECT_EQ(lua.events(), "onPlaybackEnd();");
    // The length ends with the last signed record, rounded up to whole seconds.
    EXPECT_EQ(game().getPlaybackTime(), 62u);
    ASSERT_TRUE(pumpUntilEvent("onGameStart();"));
    game().seekPlayback(62);
    // Two things on the square are the ground and the sword, so the second record, the last signed
    // one, has arrived.
    ASSERT_TRUE(pumpUntil([&] { turn(); }, [&] { return g_map.getTile({101, 100, 7})->getThingCount() == 2; }));

    // The unsigned record (the monster's step) never comes: the playback ends instead.
    for (int i = 0; i < 20; ++i)
        turn();
    EXPECT_EQ(g_map.getCreatureById(kMonsterId)->getPosition(), Position(103, 102, 7));
    harness.clock.advanceMillis(RecordingPlayer::kStopDelayMs);
    ASSERT_TRUE(pumpUntilEvent("onPlaybackEnd();"));
    EXPECT_FALSE(game().isPlayback());
}

TEST_F(GamePlaybackTest, NamesOutsideTheRecordingsAndABusyPortAreRefusedWithALogLine)
{
    writeRecording("live.velcam", session());
    // Apart from the empty one, the names are variations on a recording that exists. The last
    // needs its length of 12 given, as the string would otherwise end at the zero byte.
    const std::string names[] = {"",
                                 "../live.velcam",
                                 "sub/live.velcam",
                                 "sub\\live.velcam",
                                 "live.txt",
                                 "live.velcam/",
                                 std::string("li\0ve.velcam", 12)};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Counting from the current end of the log keeps lines of earlier names out of the result.
        const size_t logStart = g_logger.history().size();
        EXPECT_FALSE(game().startPlayback(name));
        EXPECT_EQ(loggedSince(logStart, "Failed to start the playback, reason: "), 1);
        // Refused before anything ended: no playback end was raised.
        EXPECT_EQ(lua.events(), "");
    }

    const size_t logStart = g_logger.history().size();
    EXPECT_FALSE(game().startPlayback("missing.velcam"));
    EXPECT_EQ(loggedSince(logStart, "Failed to start the playback, reason: "), 1);
    EXPECT_FALSE(game().isPlayback());

    // Holding the playback port makes the start fail although the name and the file are good. The
    // server must stay referenced until the checks are done.
    const ServerPtr taken = Server::create(Game::kPlaybackPort);
    ASSERT_NE(taken, nullptr);
    EXPECT_FALSE(game().startPlayback("live.velcam"));
    EXPECT_EQ(loggedSince(logStart, "Failed to start the playback, reason: the local port 7172 is in use"), 1);
    EXPECT_FALSE(game().isPlayback());
    EXPECT_EQ(game().getProtocolGame(), nullptr);
    // Gives the port back, since the fixture's other tests play through the same one.
    taken->close();
}

} // namespace
