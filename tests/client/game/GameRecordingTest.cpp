/*
 * Covers how the client records a session, obtains the server's signatures for it and later reads,
 * verifies and saves the file. The session tests run against a test server: the client asks for a
 * signature with 0xF2, the server answers with 0xFC, and the latest accepted answer ends up in the
 * file's header. The other tests call the recorder directly or write files by hand, including ones
 * the client must refuse. All of them share a temporary write directory, and finished recordings
 * are read back from it to check what was really written.
 */
#include "GameSessionFixture.h"
#include "GameTestSupport.h"

#include "client/recording/RecordingFile.h"
#include "client/recording/RecordingVerifier.h"

#include "framework/resources/ResourceManager.h"
#include "support/Files.h"
#include "support/RecordingFileWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace gametest;
using namespace std::chrono_literals;

namespace {

// One byte each for minor and patch below the major number: 3.14.159 becomes 0x030E9F.
constexpr uint32_t kPackedVersion = 3 << 16 | 14 << 8 | 159;

/// The game's recordings folder in a temporary write directory.
class RecordingFolder
{
public:
    // A failure throws, because the fatal gtest assertions can't be used in a constructor.
    RecordingFolder()
    {
        g_resources.init(g_platform.getProgramFile(), "velmora");
        if (!g_resources.setWriteDir(m_temp.path().string() + "/"))
            throw std::runtime_error("no write directory");
    }
    // Runs before m_temp is destroyed, so the resources let go of the directory while it still
    // exists.
    ~RecordingFolder() { g_resources.terminate(); }

    // The name is joined as it is, so tests can also look at places outside the folder, such as
    // "../escape.velcam".
    std::filesystem::path path(const std::string& name) const { return m_temp.path() / "recordings" / name; }
    std::string read(const std::string& name) const { return readFile(path(name)); }
    void write(const std::string& name, const std::string& bytes) const { writeFile(path(name), bytes); }

private:
    TempDir m_temp;
};

/// A recording of this client's identity, as the test server would sign it.
TestRecording identityRecording(const std::string& name)
{
    // The digests are the ones this client reports as its own, so a test changes just the fields
    // in which its recording should differ.
    TestRecording r;
    r.version = kPackedVersion;
    r.name = name;
    r.datHash = "dat-digest";
    r.sprHash = "spr-digest";
    r.binHash = "bin-digest";
    r.modHash = "mod-digest";
    return r;
}

ServerMessage signatureAnswer(uint32_t signedPackets, uint32_t a, uint32_t b, uint32_t loginTime,
                              const std::string& signature)
{
    // The client reads the fields in this order: the number of records covered, two values, the
    // login time and the signature. The first four also enter the signed text, so they must equal
    // those of the recording that was signed.
    return ServerMessage().opcode(0xFC).u32(signedPackets).u32(a).u32(b).u32(loginTime).string(signature);
}

} // namespace

class GameRecordingSessionTest : public GameSessionTest
{
protected:
    // Created with the fixture object, so the write directory is in place before SetUp runs.
    RecordingFolder folder;
};

TEST_F(GameRecordingSessionTest, ASignedSessionVerifiesAndChangedPayloadsDoNot)
{
    const TestSigningKey key;
    game().startRecording("session.velcam", "Knight's hunt");
    ASSERT_TRUE(game().isRecording());
    const auto login = loginAndWait();
    ASSERT_TRUE(login) << server->lastError();
    // The login packet tells the server whether the client is recording, which is why the
    // recording was started first.
    EXPECT_EQ(login->recording, 1);

    // The challenge is not recorded: the first record is the message after it.
    TestRecording expected = identityRecording("Knight's hunt");
    std::vector<ServerMessage> sent = {ServerMessage().login(0x10000001, 100, true).enterGame(),
                                       ServerMessage().textMessage(0x11, "Welcome"),
                                       ServerMessage().textMessage(0x11, "One").textMessage(0x11, "Two")};
    for (const ServerMessage& message : sent) {
        server->send(message);
        // Time 0 will do for every expected record, because the signed text does not cover the
        // times.
        expected.records.push_back({0, message.bytes()});
    }
    ASSERT_TRUE(pumpUntilEvents("onTextMessage(17,Two);"));
    // The game's start asks for a signature at once.
    ASSERT_TRUE(server->nextRequest(0xF2, 5s, pump));

    // The first answer covers the three messages sent so far. Its own record and all later ones
    // are outside it.
    expected.signedPackets = 3;
    expected.valueA = 11;
    expected.valueB = 22;
    expected.loginTime = 1700000000;
    const std::string firstSignature = key.sign(expected.signedText());
    server->send(signatureAnswer(3, 11, 22, 1700000000, firstSignature));
    // A finish with a signature in hand asks for the last one and stops when it comes.
    server->send(ServerMessage().ping());
    // Messages arrive in order, so once the ping has been handled the signature before it has been
    // too.
    ASSERT_TRUE(pumpUntilEvents("onPing();"));
    // Later records carry the time 90900 ms, which tells them apart from the earlier ones at 0.
    harness.advance(90900);
    game().finishRecording();
    EXPECT_TRUE(game().isRecording());
    ASSERT_TRUE(server->nextRequest(0xF2, 5s, pump));
    // The server's answer is itself a recorded message, as is the ping, so the second signature
    // has to cover five records.
    expected.records.push_back({0, signatureAnswer(3, 11, 22, 1700000000, firstSignature).bytes()});
    expected.records.push_back({0, ServerMessage().ping().bytes()});
    expected.signedPackets = 5;
    expected.loginTime = 1700000100;
    // The last message before the answer is not covered by it.
    server->send(ServerMessage().textMessage(0x11, "Unsigned"));
    server->send(signatureAnswer(5, 11, 22, 1700000100, key.sign(expected.signedText())));
    ASSERT_TRUE(pumpUntil(
        Connection::poll, [&] { return !game().isRecording(); }, 5s));

    const std::string bytes = folder.read("session.velcam");
    RecordingFile file(bytes);
    EXPECT_EQ(file.header().format, 4u);
    EXPECT_EQ(file.header().version, kPackedVersion);
    EXPECT_EQ(file.header().name, "Knight's hunt");
    // Whole seconds, rounded down: 90900 ms give 90.
    EXPECT_EQ(file.header().seconds, 90u);
    // Three messages, the first answer, the ping, the unsigned text and the final answer make
    // seven records, of which the first five are signed.
    EXPECT_EQ(file.header().packets, 7u);
    EXPECT_EQ(file.header().signedPackets, 5u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(toHex(std::string(file.readRecord().payload)), toHex(sent[i].bytes())) << i;
    // Reading moves through the file, so the order of these lines matters: the fourth record is
    // the first signature answer, the fifth the ping at 0 ms and the sixth the unsigned text at
    // 90900 ms. The explicit length 2 keeps the zero byte in the comparison.
    EXPECT_EQ(file.readRecord().payload.substr(0, 2), std::string_view("\xFC\x00", 2));
    EXPECT_EQ(file.readRecord().time, 0u);
    EXPECT_EQ(file.readRecord().time, 90900u);
    EXPECT_EQ(RecordingVerifier::verify(file, key.modulusHex()), "valid");

    game().setRecordingPublicKey(key.modulusHex());
    auto info = game().getRecordingInfo("session.velcam");
    EXPECT_EQ(info["signed"], "valid");
    EXPECT_EQ(info["signedPackets"], "5");
    EXPECT_EQ(info["loginTime"], "1700000100");
    EXPECT_EQ(info["differs"], "");

    // A changed payload byte breaks the signature; changed times do not.
    std::string changedPayload = bytes;
    // A record starts with a time of four bytes and a size of two, so this flips a bit in the
    // fourth byte of the first payload. The size stays intact and the file can still be read.
    changedPayload[file.firstRecordOffset() + 4 + 2 + 3] ^= 1;
    folder.write("payload.velcam", changedPayload);
    EXPECT_EQ(game().getRecordingInfo("payload.velcam")["signed"], "invalid");
    // The header still holds the login time, but it is reported only when the signature is valid.
    EXPECT_EQ(game().getRecordingInfo("payload.velcam")["loginTime"], "0");
    std::string changedTime = bytes;
    changedTime[file.firstRecordOffset()] ^= 0x55;
    folder.write("time.velcam", changedTime);
    EXPECT_EQ(game().getRecordingInfo("time.velcam")["signed"], "valid");

    game().setRecordingPublicKey("");
    // Without a public key nothing can be checked, so the same file turns from valid to unverified
    // and its signed count is withheld.
    EXPECT_EQ(game().getRecordingInfo("session.velcam")["signed"], "unverified");
    EXPECT_EQ(game().getRecordingInfo("session.velcam")["signedPackets"], "0");
}

TEST_F(GameRecordingSessionTest, SignatureRequestsRepeatPrecedeTheLogoutAndEndTheFinish)
{
    game().startRecording("repeat.velcam", "r");
    ASSERT_TRUE(loginAndWait());
    enterGame();
    ASSERT_TRUE(server->nextRequest(0xF2, 5s, pump));
    harness.advance(29999);
    harness.advance(1);
    // The request made at the game's start repeats after 30000 ms.
    ASSERT_TRUE(server->nextRequest(0xF2, 5s, pump));

    game().safeLogout();
    // Both requests are taken without naming an opcode, so their order shows: the signature
    // request must go out before the logout 0x14.
    const auto first = server->nextRequest(5s, pump);
    const auto second = server->nextRequest(5s, pump);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->opcode, 0xF2);
    EXPECT_EQ(second->opcode, 0x14);

    // With a signature in hand a finish asks for the last one and waits 2000 ms for it.
    server->send(signatureAnswer(2, 0, 0, 77, std::string(256, 's')));
    server->send(ServerMessage().ping());
    ASSERT_TRUE(pumpUntilEvents("onPing();"));
    game().finishRecording();
    ASSERT_TRUE(server->nextRequest(0xF2, 5s, pump));
    // No answer is sent this time, so the finish runs into its limit: still recording at 1999 ms,
    // stopped at 2000 ms.
    harness.advance(1999);
    EXPECT_TRUE(game().isRecording());
    harness.advance(1);
    EXPECT_FALSE(game().isRecording());
    const RecordingFile file(folder.read("repeat.velcam"));
    // The file falls back on the signature that arrived earlier, with its count of 2 and login
    // time of 77.
    EXPECT_EQ(file.header().signedPackets, 2u);
    EXPECT_EQ(file.header().loginTime, 77u);

    // Online but before any signature arrived, a finish stops at once.
    game().startRecording("second.velcam", "r");
    game().finishRecording();
    EXPECT_FALSE(game().isRecording());
    // The signature of the previous recording must not carry over into a new one.
    EXPECT_EQ(RecordingFile(folder.read("second.velcam")).header().signedPackets, 0u);
}

/// The recorder and the file operations without a server.
class GameRecordingTest : public testing::Test
{
protected:
    Game& game() { return harness.game; }

    // Declared before the harness, so the write directory is there before the game is created and
    // outlives it.
    RecordingFolder folder;
    GameLuaEvents lua;
    GameHarness harness;
};

TEST_F(GameRecordingTest, SignaturesOfOtherLengthsAreIgnoredAndAnOfflineFinishStopsAtOnce)
{
    game().startRecording("alone.velcam", "alone");
    game().recordPacket("one");
    game().processRecordingSignature(1, 1, 2, 3, std::string(256, 's'));
    const size_t logStart = g_logger.history().size();
    // An answer of the wrong length must leave the stored signature alone, so the header below
    // still shows count 1 and login time 3 instead of the nines.
    game().processRecordingSignature(9, 9, 9, 9, std::string(128, 't'));
    EXPECT_EQ(loggedSince(logStart, "Ignored a recording signature of 128 bytes"), 1);
    // Offline a finish cannot ask the server: it stops at once with what it has.
    game().finishRecording();
    EXPECT_FALSE(game().isRecording());
    const RecordingFile file(folder.read("alone.velcam"));
    EXPECT_EQ(file.header().signedPackets, 1u);
    EXPECT_EQ(file.header().signature, std::string(256, 's'));
    EXPECT_EQ(file.header().loginTime, 3u);
    EXPECT_EQ(file.header().packets, 1u);

    // Nothing is kept while idle, and a second start while recording changes nothing.
    game().processRecordingSignature(1, 1, 2, 3, std::string(256, 's'));
    game().recordPacket("idle");
    game().startRecording("next.velcam", "next");
    game().startRecording("other.velcam", "other");
    game().stopRecording();
    EXPECT_TRUE(std::filesystem::exists(folder.path("next.velcam")));
    // The second start is ignored as a whole: the first recording goes on under its own name and
    // no other file appears.
    EXPECT_FALSE(std::filesystem::exists(folder.path("other.velcam")));
    EXPECT_EQ(RecordingFile(folder.read("next.velcam")).header().packets, 0u);
    EXPECT_EQ(RecordingFile(folder.read("next.velcam")).header().signedPackets, 0u);
}

TEST_F(GameRecordingTest, NamesOutsideTheRuleAreRefusedWithoutTouchingAFile)
{
    folder.write("keep.txt", "text");
    // The name with a zero byte is given its length of 9, or it would be cut to "a".
    for (const std::string& name : std::vector<std::string>{"", "keep.txt", "../escape.velcam", "sub/x.velcam",
                                                            "sub\\x.velcam", std::string("a\0.velcam", 9)}) {
        const size_t logStart = g_logger.history().size();
        game().startRecording(name, "n");
        EXPECT_FALSE(game().isRecording()) << name;
        EXPECT_EQ(loggedSince(logStart, "Failed to start recording, reason: the name"), 1) << name;
        EXPECT_TRUE(game().getRecordingInfo(name).empty());
        // The start and the reading log one line each for a bad name, with different wording, so
        // both counts can run from the same point.
        EXPECT_EQ(loggedSince(logStart, "Failed to read the recording"), 1) << name;
        EXPECT_FALSE(game().saveRecordingToDisk(name));
        // Saving also refuses the name, but without a log line.
        EXPECT_EQ(loggedSince(logStart, "Failed to save the recording"), 0) << name;
    }
    EXPECT_EQ(folder.read("keep.txt"), "text");
    EXPECT_FALSE(std::filesystem::exists(folder.path("../escape.velcam")));
    EXPECT_FALSE(std::filesystem::exists(folder.path("sub")));
}

TEST_F(GameRecordingTest, InformationOfEveryFormat)
{
    // Sets the client's identity to the one identityRecording() writes, so "differs" lists only
    // what a case changes on purpose.
    game().setVersion(3, 14, 159);
    game().setDatHash("dat-digest");
    game().setSprHash("spr-digest");
    game().setBinHash("bin-digest");
    game().setModHash("mod-digest");

    struct Case
    {
        const char* what;
        TestRecording recording;
        // Compared as a whole map, so a key too many fails the case just as a missing one does.
        std::map<std::string, std::string> expected;
    };
    std::vector<Case> cases;
    {
        TestRecording r = identityRecording("Same");
        r.seconds = 75;
        r.packets = 12;
        r.commit = "c0ffee";
        cases.push_back({"format 4 of this client",
                         r,
                         {{"camVersion", "4"},
                          {"name", "Same"},
                          {"length", "75"},
                          {"packets", "12"},
                          {"signed", "unverified"},
                          {"signedPackets", "0"},
                          {"loginTime", "0"},
                          {"version", "3.14.159"},
                          {"commit", "c0ffee"},
                          {"datHash", "dat-digest"},
                          {"sprHash", "spr-digest"},
                          {"binHash", "bin-digest"},
                          {"modHash", "mod-digest"},
                          {"differs", ""}}});
    }
    {
        // Version, sprite and mod digests deviate while dat and bin still match, which gives
        // "version spr mod". A format 2 recording has no commit to report, so that entry is empty.
        TestRecording r = identityRecording("Other");
        r.format = 2;
        r.version = 2 << 16 | 1 << 8 | 7;
        r.sprHash = "x";
        r.modHash = "y";
        cases.push_back({"format 2 of another build",
                         r,
                         {{"camVersion", "2"},
                          {"name", "Other"},
                          {"length", "0"},
                          {"packets", "0"},
                          {"signed", "unverified"},
                          {"signedPackets", "0"},
                          {"loginTime", "0"},
                          {"version", "2.1.7"},
                          {"commit", ""},
                          {"datHash", "dat-digest"},
                          {"sprHash", "x"},
                          {"binHash", "bin-digest"},
                          {"modHash", "y"},
                          {"differs", "version spr mod"}}});
    }
    // In format 1 the version is a plain number. 2 is recognised as "old" and reported as it is; 3
    // and 0 are "unknown" and get no version entry. Commit and digests are absent from the result
    // altogether.
    for (const auto& [version, differs] :
         std::vector<std::pair<uint32_t, std::string>>{{2, "old"}, {3, "unknown"}, {0, "unknown"}}) {
        TestRecording r = identityRecording("Old");
        r.format = 1;
        r.version = version;
        std::map<std::string, std::string> expected = {
            {"camVersion", "1"},      {"name", "Old"},        {"length", "0"},    {"packets", "0"},
            {"signed", "unverified"}, {"signedPackets", "0"}, {"loginTime", "0"}, {"differs", differs}};
        if (differs == "old")
            expected["version"] = "2";
        cases.push_back({"format 1", r, expected});
    }
    for (const Case& c : cases) {
        // Each case overwrites the same file, so the information must be read afresh on every
        // call.
        folder.write("info.velcam", c.recording.bytes());
        EXPECT_EQ(game().getRecordingInfo("info.velcam"), c.expected) << c.what;
    }

    TestRecording future = identityRecording("Future");
    // One above the newest format the client reads, to pin the limit and the wording of the
    // refusal.
    future.format = 5;
    folder.write("future.velcam", future.bytes());
    const size_t logStart = g_logger.history().size();
    EXPECT_TRUE(game().getRecordingInfo("future.velcam").empty());
    EXPECT_EQ(loggedSince(logStart, "Failed to read the recording 'future.velcam', reason: the recording has format "
                                    "5, this client reads up to 4"),
              1);
    EXPECT_TRUE(game().getRecordingInfo("missing.velcam").empty());
}

TEST_F(GameRecordingTest, SavingNeedsAWholeRecordingAndThisPlatformExportsNothing)
{
    TestRecording whole = identityRecording("Whole");
    whole.records = {{10, "abc"}, {20, "defg"}};
    TestRecording cut = whole;
    // The size field promises five bytes where "defg" has four, so the last record runs past the
    // end of the file.
    cut.records.back().sizeField = 5;
    TestRecording oversized = whole;
    // 65529 bytes still fit a size field of two bytes, so the refusal comes from a limit on the
    // packet, not from an overflowed size.
    oversized.records.push_back({30, std::string(65529, 'o')});
    folder.write("whole.velcam", whole.bytes());
    folder.write("cut.velcam", cut.bytes());
    folder.write("oversized.velcam", oversized.bytes());

    EXPECT_FALSE(game().saveRecordingToDisk("cut.velcam"));
    const size_t logStart = g_logger.history().size();
    EXPECT_FALSE(game().saveRecordingToDisk("oversized.velcam"));
    EXPECT_EQ(loggedSince(logStart, "Failed to save the recording 'oversized.velcam', reason: the recording holds a "
                                    "packet that is too large"),
              1);
    // Even the whole recording returns false, because there is no export on this platform; the
    // file itself must stay unchanged byte for byte.
    EXPECT_FALSE(game().saveRecordingToDisk("whole.velcam"));
    EXPECT_EQ(folder.read("whole.velcam"), whole.bytes());
}

TEST_F(GameRecordingSessionTest, ALoginAsSpectatorEndsTheRecordingAndTellsTheServerSo)
{
    game().startRecording("before.velcam", "r");
    game().loginWorldWithToken("token", "World", "127.0.0.1", server->port(), "Knight", true);
    // Checked before anything is pumped, so the recording must end inside the login call, with its
    // file already written.
    EXPECT_FALSE(game().isRecording());
    EXPECT_TRUE(std::filesystem::exists(folder.path("before.velcam")));
    const auto login = server->waitForLogin(5s, pump);
    ASSERT_TRUE(login) << server->lastError();
    // The flag in the login packet is 0 although a recording was running when the login was
    // called, so the recording ends before the packet is built.
    EXPECT_EQ(login->recording, 0);
    // Recording is refused while spectating.
    game().startRecording("during.velcam", "r");
    EXPECT_FALSE(game().isRecording());
}
