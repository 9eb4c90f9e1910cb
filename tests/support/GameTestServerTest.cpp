/*
 * Drives GameTestServer from the client's end of a real loopback connection and checks both what
 * it sends and what it decodes. TinyClient and loginFrame build the wire bytes by hand, with
 * zlib's Adler-32 and the framework's XTEA, so a mistake in the server's own codec cannot cancel
 * itself out. An exchange follows one order: read the challenge, answer it with a login carrying
 * the XTEA key, and from then on use sealed frames in both directions. Further tests run the frame
 * codec, the map encoding and the request decoder without a socket, put the framework's Protocol
 * in the client's place, and start the server as a separate program.
 */
#include "support/GameTestServer.h"

#include "framework/net/LoopbackPeer.h"
#include "support/ChildProcess.h"
#include "support/GameFrameCodec.h"
#include "support/LittleEndian.h"
#include "support/PumpUntil.h"
#include "support/SampleWorld.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

#include "framework/crypt/Crypt.h"
#include "framework/net/Connection.h"
#include "framework/net/InputMessage.h"
#include "framework/net/OutputMessage.h"
#include "framework/net/Protocol.h"
#include "framework/net/Xtea.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <csignal>
#include <fstream>

using namespace std::chrono_literals;

namespace {

// Shared by both ends: loginFrame puts these words into the RSA block, and the same key then opens
// and seals every encrypted frame in these tests.
const xtea::Key kKey{0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};

// The inner call with Z_NULL yields Adler-32's starting value, which is 1 and not 0, so an empty
// string gives 1.
uint32_t zlibAdler(const std::string& bytes)
{
    return uint32_t(adler32(adler32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

// Reads little-endian without a bounds check, so the caller must know that two bytes exist at this
// offset. The bytes D7 0B give 0x0BD7, which is 3031.
uint16_t u16At(const std::string& bytes, std::size_t at)
{
    // Going through uint8_t stops a byte of 0x80 or more from being sign-extended and filling the
    // upper bits of the result.
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

uint32_t u32At(const std::string& bytes, std::size_t at)
{
    // The upper half is widened before the shift, because a uint16_t would be promoted to int and
    // a value from 0x8000 up would overflow it.
    return u16At(bytes, at) | uint32_t(u16At(bytes, at + 2)) << 16;
}

/// The client side of the test: a blocking socket, zlib and the framework's XTEA, apart from the
/// server's codec.
class TinyClient
{
public:
    explicit TinyClient(uint16_t port) : m_socket(nettest::connectTo(port)) {}

    void write(const std::string& bytes) { m_socket.send(bytes); }

    /// The bytes of the next frame after its u16 length; empty at the end of the stream or after 5 s.
    std::string readFrame()
    {
        const std::string length = m_socket.receive(2);
        // Fewer than two bytes means the stream ended or timed out, and u16At must not read a
        // partial length.
        if (length.size() < 2)
            return {};
        return m_socket.receive(u16At(length, 0));
    }

    /// The payload of a checksummed, encrypted frame from the server.
    std::string readSealed(const xtea::Key& key)
    {
        std::string body = readFrame();
        // The smallest sealed frame has a 4-byte checksum and one 8-byte XTEA block. Failures come
        // back as marker texts, so the caller's comparison fails and prints the reason.
        if (body.size() < 12)
            return "<short frame>";
        // The checksum covers the encrypted bytes, so it has to be compared before decrypting in
        // place.
        if (u32At(body, 0) != zlibAdler(body.substr(4)))
            return "<bad checksum>";
        std::string inner = body.substr(4);
        xtea::decrypt(reinterpret_cast<uint8_t*>(inner.data()), inner.size(), key);
        // The inner length leaves out itself and the padding, so this cuts the zero bytes off the
        // end. A length larger than the body is clamped by substr.
        return inner.substr(2, u16At(inner, 0));
    }

    // Seals in the order readSealed undoes: prefix the length, pad, encrypt, then checksum the
    // ciphertext. A payload of 2 bytes becomes 4 with its length, is padded to 8, and goes out
    // under a frame length of 12.
    void writeSealed(const std::string& payload, const xtea::Key& key)
    {
        std::string inner;
        le::u16(inner, uint16_t(payload.size()));
        inner += payload;
        // XTEA works on whole blocks of 8 bytes, so the size is rounded up; 8 stays 8 and 9
        // becomes 16.
        inner.resize((inner.size() + 7) / 8 * 8, '\0');
        xtea::encrypt(reinterpret_cast<uint8_t*>(inner.data()), inner.size(), key);
        std::string frame;
        // The frame length counts the 4 checksum bytes but not its own two.
        le::u16(frame, uint16_t(inner.size() + 4));
        le::u32(frame, zlibAdler(inner));
        write(frame + inner);
    }

    bool endOfStream() { return m_socket.peerClosed(); }

private:
    nettest::Socket m_socket;
};

// What a login says, plus switches that damage it. The defaults make a well-formed password login
// except for the two challenge values, which have to be taken from the server's options.
struct LoginFields
{
    std::string account = "acc01";
    std::string password = "secret";
    std::string character = "Knight Velm";
    // Empty selects a password login; any other text selects a token login and leaves account and
    // password out of the packet.
    std::string token;
    uint32_t timestamp = 0;
    uint8_t random = 0;
    bool corruptChecksum = false;
    bool corruptBlock = false;
    // How many bytes of the encrypted block are sent. The default is the full key size; a smaller
    // value cuts the end off.
    int blockSize = 128;
};

/// Fields that answer the challenge of a server with these options.
LoginFields answering(const GameTestServer::Options& options = {})
{
    LoginFields fields;
    fields.timestamp = options.challengeTimestamp;
    fields.random = options.challengeRandom;
    return fields;
}

/// A password or token login packet in its checksummed frame, built field by field.
std::string loginFrame(const LoginFields& in)
{
    std::string packet;
    // The first byte tells the two kinds of login apart, and the RSA block below has to match it:
    // 10 goes with account and password, 11 with a token.
    le::u8(packet, in.token.empty() ? 10 : 11);
    le::u16(packet, 4);
    le::u32(packet, 1910);
    le::u32(packet, 3);
    le::u32(packet, 27);
    le::u16(packet, 0);
    le::text(packet, in.character);
    le::text(packet, std::string(64, 'a'));
    for (const char* hash : {"dat-hash", "spr-hash", "bin-hash", "mod-hash"})
        le::text(packet, hash);

    std::string block;
    // The leading zero byte keeps the block, read as one big number, below the RSA modulus, which
    // raw RSA needs to be reversible.
    le::u8(block, 0);
    for (uint32_t word : kKey)
        le::u32(block, word);
    if (in.token.empty()) {
        le::text(block, in.account);
        le::text(block, in.password);
    } else {
        le::text(block, in.token);
        // This byte exists only in the token layout; the server reports it as the spectate field.
        le::u8(block, 1);
    }
    le::u32(block, in.timestamp);
    le::u8(block, in.random);
    le::u8(block, 1);
    // Raw RSA works on exactly one key-sized block, so the fields are filled up with zeros before
    // being encrypted in place.
    block.resize(std::size_t(g_crypt.rsaGetSize()), '\0');
    EXPECT_TRUE(g_crypt.rsaEncrypt(reinterpret_cast<uint8_t*>(block.data()), block.size()));
    // The bit is flipped after encryption but before the frame's checksum is computed, so the
    // frame itself is accepted and the fault shows only when the RSA block is opened.
    if (in.corruptBlock)
        block[5] = char(block[5] ^ 0x40);
    packet += block.substr(0, std::size_t(in.blockSize));

    std::string frame;
    le::u16(frame, uint16_t(packet.size() + 4));
    // Toggling the lowest bit makes the checksum differ from the right one whatever its value,
    // while the packet stays intact.
    le::u32(frame, zlibAdler(packet) ^ (in.corruptChecksum ? 1 : 0));
    return frame + packet;
}

/// Reads the challenge and checks its frame: checksum on, encryption off, inner length.
void readChallenge(TinyClient& client, const GameTestServer::Options& options = {})
{
    const std::string body = client.readFrame();
    // The 13 bytes are a checksum of 4, an inner length of 2 and a payload of 7: opcode 2,
    // timestamp 4, random byte 1. A failed ASSERT leaves only this helper, not the calling test,
    // but it does keep the fixed offsets below from reading past the end.
    ASSERT_EQ(body.size(), 4u + 2 + 7);
    EXPECT_EQ(u32At(body, 0), zlibAdler(body.substr(4)));
    EXPECT_EQ(u16At(body, 4), 7);
    EXPECT_EQ(u16At(body, 6), 0x1F);
    EXPECT_EQ(u32At(body, 8), options.challengeTimestamp);
    EXPECT_EQ(uint8_t(body[12]), options.challengeRandom);
}

TEST(GameTestServerTest, LoginIsOpenedFieldByFieldThenBothDirectionsAreEncrypted)
{
    GameTestServer::Options options;
    options.answerPings = true;
    // Runs on the server's thread, so it uses only its arguments and a world built on the spot.
    options.onLogin = [](GameTestServer& server, const LoginPacket& login) {
        server.send(TestWorld().loginSequence(login.characterName));
    };
    GameTestServer server(options);
    // No client exists yet, so the message has to be held across both the connection and the
    // login.
    server.send(ServerMessage().textMessage(21, "queued before the login"));
    TinyClient client(server.port());
    readChallenge(client, server.options());

    client.write(loginFrame(answering(server.options())));
    // Waiting here also orders the threads: the server has parsed the login before its fields are
    // compared.
    const std::optional<LoginPacket> login = server.waitForLogin(5s);
    ASSERT_TRUE(login) << server.lastError();
    EXPECT_EQ(login->kind, 10);
    EXPECT_EQ(login->osType, 4);
    EXPECT_EQ(login->clientVersion, 1910u);
    EXPECT_EQ(login->season, 3u);
    EXPECT_EQ(login->patch, 27u);
    EXPECT_EQ(login->characterName, "Knight Velm");
    EXPECT_EQ(login->machineId, std::string(64, 'a'));
    EXPECT_EQ(login->datHash, "dat-hash");
    EXPECT_EQ(login->sprHash, "spr-hash");
    EXPECT_EQ(login->binHash, "bin-hash");
    EXPECT_EQ(login->modHash, "mod-hash");
    EXPECT_EQ(login->xteaKey, kKey);
    EXPECT_EQ(login->accountName, "acc01");
    EXPECT_EQ(login->password, "secret");
    EXPECT_EQ(login->token, "");
    EXPECT_EQ(login->challengeTimestamp, options.challengeTimestamp);
    EXPECT_EQ(login->challengeRandom, options.challengeRandom);
    EXPECT_EQ(login->recording, 1);

    // The login hook's world goes out first, then what the test queued before the login.
    EXPECT_TRUE(client.readSealed(kKey) == TestWorld().loginSequence("Knight Velm").bytes());
    EXPECT_EQ(client.readSealed(kKey), ServerMessage().textMessage(21, "queued before the login").bytes());

    // A ping is answered on its own; each request arrives decoded, in order.
    client.writeSealed(std::string("\x1D\x00", 2), kKey);
    EXPECT_EQ(client.readSealed(kKey), ServerMessage().pingBack().bytes());
    client.writeSealed(std::string("\x6A\x00", 2), kKey);
    // The automatic answer does not consume the ping: it is still queued for the test, ahead of
    // the walk.
    const auto ping = server.nextRequest(5s);
    ASSERT_TRUE(ping);
    EXPECT_EQ(describeRequest(*ping), "sendPing()");
    const auto walk = server.nextRequest(5s);
    ASSERT_TRUE(walk);
    EXPECT_EQ(describeRequest(*walk), "sendWalkDir4()");

    // The client is logged in by now, and the message is expected to reach it before the stream
    // ends although the close follows at once.
    server.send(ServerMessage().death(1, 2));
    server.closeConnection();
    EXPECT_EQ(client.readSealed(kKey), ServerMessage().death(1, 2).bytes());
    EXPECT_TRUE(client.endOfStream());
    EXPECT_TRUE(server.waitForDisconnect(5s));
}

TEST(GameTestServerTest, TokenLoginCarriesTheTokenInPlaceOfTheAccount)
{
    GameTestServer server;
    TinyClient client(server.port());
    readChallenge(client, server.options());
    LoginFields fields = answering(server.options());
    fields.token = "a-token";
    client.write(loginFrame(fields));
    const std::optional<LoginPacket> login = server.waitForLogin(5s);
    ASSERT_TRUE(login) << server.lastError();
    EXPECT_EQ(login->kind, 11);
    EXPECT_EQ(login->token, "a-token");
    EXPECT_EQ(login->spectate, 1);
    EXPECT_EQ(login->accountName, "");
    EXPECT_EQ(login->password, "");
}

TEST(GameTestServerTest, AFaultyLoginIsRefusedAndTheConnectionEnds)
{
    GameTestServer server;
    // Each case changes one thing in an otherwise valid login, so the error text shows which check
    // refused it. The last two differ from the challenge by one in a single field.
    const struct
    {
        std::function<void(LoginFields&)> change;
        std::string error;
    } cases[] = {
        {[](LoginFields& f) { f.corruptChecksum = true; }, "login frame refused: checksum mismatch"},
        {[](LoginFields& f) { f.corruptBlock = true; }, "RSA block does not open with the server's key"},
        {[](LoginFields& f) { f.blockSize = 127; }, "RSA block of 127 bytes, the key has 128"},
        {[](LoginFields& f) { ++f.timestamp; }, "the login answers another challenge"},
        {[](LoginFields& f) { ++f.random; }, "the login answers another challenge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        {
            // The client lives only in this inner scope, so its socket is closed before the next
            // case connects to the same server.
            TinyClient client(server.port());
            readChallenge(client, server.options());
            LoginFields fields = answering(server.options());
            c.change(fields);
            client.write(loginFrame(fields));
            // An empty result could also mean the deadline passed; the error text on the next line
            // proves that it was a refusal.
            EXPECT_FALSE(server.waitForLogin(5s));
            EXPECT_EQ(server.lastError(), c.error);
            EXPECT_TRUE(client.endOfStream());
        }
        // The server takes one connection at a time, so the old one has to be over before the next
        // case begins.
        EXPECT_TRUE(server.waitForDisconnect(5s));
    }
}

TEST(GameTestServerTest, AMalformedFirstMessageAndRawBytesGoOutAsGiven)
{
    GameTestServer::Options options;
    options.firstPayload = std::string("\x09\x00\x1F\x00", 4); // the inner length claims 9 bytes, 2 follow
    GameTestServer server(options);
    // These raw bytes happen to form a frame, a length of 1 and then 7F, so readFrame can fetch
    // them after the first message. They are queued before any client is connected.
    server.sendRaw(std::string("\x01\x00\x7F", 3));
    TinyClient client(server.port());
    const std::string body = client.readFrame();
    // Four bytes of checksum and the four given bytes: no padding is added and the false inner
    // length is not corrected.
    ASSERT_EQ(body.size(), 8u);
    EXPECT_EQ(u32At(body, 0), zlibAdler(body.substr(4)));
    EXPECT_EQ(body.substr(4), *options.firstPayload);
    EXPECT_EQ(client.readFrame(), "\x7F");
}

TEST(GameTestServerTest, FramesRoundTripAndBadOnesAreRefused)
{
    GameFrameCodec codec;
    codec.enableChecksum();
    codec.enableXtea(kKey);
    // 2 + 6 bytes fill one block; 2 + 7 need 7 zero bytes of padding; the length counts the checksum.
    for (const auto& [payload, frameLength] : {std::pair{std::string(6, 'x'), 12}, {std::string(7, 'y'), 20}}) {
        const std::string frame = codec.seal(payload);
        ASSERT_EQ(u16At(frame, 0), frameLength);
        // Two bytes of frame length and four of checksum come before the ciphertext.
        std::string inner = frame.substr(6);
        EXPECT_EQ(u32At(frame, 2), zlibAdler(inner));
        xtea::decrypt(reinterpret_cast<uint8_t*>(inner.data()), inner.size(), kKey);
        EXPECT_EQ(inner.substr(2, u16At(inner, 0)), payload);
        // Nothing but zeros may follow the payload; npos is also the result when there is no
        // padding at all, as with 6 bytes.
        EXPECT_EQ(inner.find_first_not_of('\0', 2 + payload.size()), std::string::npos);
        // The codec opens a body without its frame length, which the reader of the stream has
        // already consumed.
        EXPECT_EQ(codec.open(frame.substr(2)), payload);
    }

    // Gives any inner bytes a correct checksum, so a bad body gets past that check and reaches the
    // one under test.
    auto sealedBody = [](std::string inner) {
        xtea::encrypt(reinterpret_cast<uint8_t*>(inner.data()), inner.size(), kKey);
        std::string body;
        le::u32(body, zlibAdler(inner));
        return body + inner;
    };
    // One body for each rule: 12 encrypted bytes are not a multiple of 8; a length of 7 has only 6
    // bytes after it; a padding byte is 1; a 2-byte payload fits one block but two were sent; 3
    // bytes cannot hold a checksum of 4.
    const struct
    {
        std::string body;
        std::string error;
    } bad[] = {
        {sealedBody(std::string("\x03\x00"
                                "abc\0\0\0"
                                "1234",
                                12)),
         "encrypted body is not a whole number of blocks"},
        {sealedBody(std::string("\x07\x00"
                                "abcdef",
                                8)),
         "inner length exceeds the decrypted body"},
        {sealedBody(std::string("\x02\x00"
                                "ab\0\0\x01\0",
                                8)),
         "padding is not zero"},
        {sealedBody(std::string("\x02\x00"
                                "ab\0\0\0\0"
                                "\0\0\0\0\0\0\0\0",
                                16)),
         "padding beyond the last block"},
        {std::string("\x01\x02\x03", 3), "frame too short for its checksum"},
    };
    for (const auto& c : bad) {
        std::string error;
        EXPECT_FALSE(codec.open(c.body, &error));
        EXPECT_EQ(error, c.error);
    }
    std::string flipped = sealedBody(std::string("\x02\x00"
                                                 "ab\0\0\0\0",
                                                 8));
    // Index 6 lies in the ciphertext, after the 4 checksum bytes. The content was valid before, so
    // only the checksum can give the change away.
    flipped[6] = char(flipped[6] ^ 1);
    std::string error;
    EXPECT_FALSE(codec.open(flipped, &error));
    EXPECT_EQ(error, "checksum mismatch");
}

/// Reads the tile data of a rectangle on floors 7 to 0 the way the client does, recording the sum of
/// the item ids each square got and counting the squares read.
std::map<WirePosition, int> readArea(const std::string& bytes, int x, int y, int width, int height, int& tilesRead)
{
    RequestReader reader(bytes);
    std::map<WirePosition, int> things;
    // Kept outside the loops because a run of empty squares continues across columns and from one
    // floor to the next.
    int skip = 0;
    tilesRead = 0;
    for (int nz = 7; nz >= 0; --nz) {
        // Each floor above 7 is shifted by one more square in x and y, so floor 6 starts at x + 1
        // and floor 0 at x + 7.
        const int offset = 7 - nz;
        for (int nx = 0; nx < width; ++nx) {
            for (int ny = 0; ny < height; ++ny) {
                ++tilesRead;
                if (skip > 0) {
                    --skip;
                    continue;
                }
                const WirePosition p{uint16_t(x + nx + offset), uint16_t(y + ny + offset), uint8_t(nz)};
                for (;;) {
                    // A square is a list of items closed by a word from 0xFF00 up, whose low byte
                    // says how many further squares are empty. With 0xFF02 this square ends and
                    // the next two are skipped without reading anything.
                    const uint16_t id = reader.u16();
                    if (id >= 0xFF00) {
                        skip = id & 0xFF;
                        break;
                    }
                    reader.u32(); // count
                    reader.u8();  // no tooltip
                    // Adding the ids up makes the result independent of the order of items on a
                    // square: 300 and 2 give 302.
                    things[p] += id;
                }
            }
        }
    }
    // Leftover bytes would mean that writer and reader disagree about the area or the layout of an
    // item.
    EXPECT_TRUE(reader.atEnd());
    return things;
}

TEST(GameTestServerTest, MapAreasFoldEmptySquaresIntoSkipCounts)
{
    const WirePosition centre{100, 100, 7};
    const WirePosition corner{90, 92, 7};
    const WirePosition above{101, 101, 6}; // the centre's square seen one floor up
    const WirePosition last{118, 116, 0};  // the last square read, on floor 0
    TestMap map;
    map.addItem(centre, 300).addItem(centre, 2).addItem(corner, 7).addItem(above, 11).addItem(last, 5);
    int tiles = 0;
    // The view reaches 10 squares left of the centre and 8 above it, so it starts at 90,92. Floor
    // 0 is shifted by 7 and therefore ends at 118,116.
    auto things = readArea(map.describe(centre), 90, 92, 22, 18, tiles);
    EXPECT_EQ(tiles, 8 * 22 * 18);
    EXPECT_EQ(things, (std::map<WirePosition, int>{{centre, 302}, {corner, 7}, {above, 11}, {last, 5}}));

    TestMap empty;
    // One two-byte word covers its own square and at most 255 more, hence runs of 256.
    EXPECT_EQ(empty.describe(centre).size(), 2u * 13); // 3,168 empty squares: 12 runs of 256, one of 96
    readArea(empty.describe(centre), 90, 92, 22, 18, tiles);

    // A step north brings the row at y = 91 into view, shifted on the floors above.
    const WirePosition north{95, 91, 7};
    const WirePosition northAbove{96, 92, 6};
    map.addItem(north, 3).addItem(northAbove, 4);
    // The slice is asked for with the position before the step: 100 less the step and the 8 rows
    // above the centre gives y = 91.
    const std::string slice = ServerMessage().mapSlice(0, centre, map).bytes();
    ASSERT_EQ(u16At(slice, 0), 0x65);
    things = readArea(slice.substr(2), 90, 91, 22, 1, tiles);
    EXPECT_EQ(tiles, 8 * 22);
    EXPECT_EQ(things, (std::map<WirePosition, int>{{north, 3}, {northAbove, 4}}));
}

TEST(GameTestServerTest, RequestsDecodeByTheirLayouts)
{
    auto request = [](uint16_t opcode, std::initializer_list<int> bytes) {
        std::string payload;
        for (int byte : bytes)
            payload.push_back(char(byte));
        return ClientRequest{opcode, payload};
    };
    // The opcode picks the layout, and sometimes a field inside it does: the first byte of 0x96
    // decides whether a name, a channel number or just the text follows, and a position follows in
    // 0xE6 only after a 0. The last three cases show that surplus, missing and unknown data are
    // described in the text.
    const struct
    {
        ClientRequest request;
        std::string text;
    } cases[] = {
        {request(0x78, {100, 0, 200, 0, 7, 0xD7, 0x0B, 1, 101, 0, 200, 0, 7, 5, 0, 0, 0}),
         "sendMove((100,200,7), 3031, 1, (101,200,7), 5)"},
        {request(0x64, {1, 0, 2, 0, 7, 1, 2, 3, 1}), "sendAutoWalk((1,2,7), 1, 2, 3, 1)"},
        {request(0x96, {5, 1, 0, 'B', 2, 0, 'h', 'i'}), "sendTalk(5, \"B\", \"hi\")"},
        {request(0x96, {7, 9, 0, 1, 0, 'x'}), "sendTalk(7, 9, \"x\")"},
        {request(0x96, {1, 1, 0, 'x'}), "sendTalk(1, \"x\")"},
        {request(0xA9, {1}), "sendSpectate(1)"},
        {request(0xE6, {1, 1, 0, 'c'}), "sendReportBug(1, \"c\")"},
        {request(0xE6, {0, 1, 0, 'c', 1, 0, 2, 0, 3}), "sendReportBug(0, \"c\", (1,2,3))"},
        {request(0x6A, {}), "sendWalkDir4()"},
        {request(0x6A, {0}), "<request 0x6A has 1 bytes too many>"},
        {request(0x87, {}), "<request 0x87 cut short: 1 bytes wanted, 0 left>"},
        {request(0x0B, {}), "<unknown request opcode 0x0B>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describeRequest(c.request), c.text);
}

/// The framework's protocol as a plain peer: it records every payload and reads on.
class RecordingProtocol : public Protocol
{
public:
    std::vector<std::string> payloads;

protected:
    void onConnect() override { recv(); }
    void onRecv(const InputMessagePtr& message) override
    {
        // The part already read is skipped. While encryption is off the inner length is still in
        // front of the payload.
        payloads.push_back(message->getBuffer().substr(std::size_t(message->getReadSize())));
        // Reads are requested one message at a time, so each message has to ask for the next.
        recv();
    }
};

TEST(GameTestServerTest, TheFrameworkProtocolSpeaksWithTheServer)
{
    GameTestServer server;
    auto protocol = std::make_shared<RecordingProtocol>();
    // A shared_ptr runs its deleter even for a null pointer, so this cleans up on every way out,
    // including a failed ASSERT. It is declared after the protocol and thus destroyed before it,
    // which keeps the captured reference valid.
    const std::shared_ptr<void> cleanUp(nullptr, [&protocol](void*) {
        protocol->disconnect();
        Connection::poll();
        Connection::terminate();
    });
    // The framework's network runs on the test's own thread and moves only when polled, so waits
    // on the server must poll it or neither side would get on.
    const GameTestServer::Pump pump = [] { Connection::poll(); };
    auto received = [&](std::size_t count) {
        return nettest::pumpUntil([&] { return protocol->payloads.size() >= count; });
    };

    // Has to be on before connecting, because the server's very first message already carries a
    // checksum.
    protocol->enableChecksum();
    protocol->connect("127.0.0.1", server.port());
    ASSERT_TRUE(received(1));
    std::string challenge;
    le::u16(challenge, 7);
    EXPECT_EQ(
        protocol->payloads[0],
        challenge +
            ServerMessage().challenge(server.options().challengeTimestamp, server.options().challengeRandom).bytes());

    auto login = std::make_shared<OutputMessage>();
    login->addU8(10);
    login->addU16(4);
    for (uint32_t number : {1910, 3, 27})
        login->addU32(number);
    login->addU16(0);
    for (const char* text : {"Knight Velm", "machine", "d", "s", "b", "m"})
        login->addString(text);
    // Remembers where the RSA block begins, so that the padding can be worked out from the bytes
    // written since.
    const int blockStart = login->getMessageSize();
    login->addU8(0);
    for (uint32_t word : kKey)
        login->addU32(word);
    login->addString("acc01");
    login->addString("secret");
    login->addU32(server.options().challengeTimestamp);
    login->addU8(server.options().challengeRandom);
    login->addU8(0);
    // The block must come to exactly the key size. Here the fields take 1 + 16 + 7 + 8 + 4 + 1 + 1
    // = 38 bytes, which leaves 90 of 128.
    login->addPaddingBytes(g_crypt.rsaGetSize() - (login->getMessageSize() - blockStart));
    ASSERT_TRUE(login->encryptRsa());
    // The login goes out before XTEA is switched on, since the server learns the key only from
    // this packet.
    protocol->send(login);
    protocol->setXteaKey(kKey[0], kKey[1], kKey[2], kKey[3]);
    protocol->enableXteaEncryption();
    const std::optional<LoginPacket> accepted = server.waitForLogin(5s, pump);
    ASSERT_TRUE(accepted) << server.lastError();
    EXPECT_EQ(accepted->accountName, "acc01");
    EXPECT_EQ(accepted->password, "secret");

    const ServerMessage answer = ServerMessage().ping().loginAdvice("mind the stairs");
    server.send(answer);
    ASSERT_TRUE(received(2));
    // With encryption on, the payload arrives without its inner length, unlike the challenge
    // above.
    EXPECT_EQ(protocol->payloads[1], answer.bytes());

    auto pingBack = std::make_shared<OutputMessage>();
    pingBack->addU16(0x1E);
    protocol->send(pingBack);
    const auto request = server.nextRequest(5s, pump);
    ASSERT_TRUE(request) << server.lastError();
    EXPECT_EQ(describeRequest(*request), "sendPingBack()");
}

/// The next payload from the server that starts with this opcode; the slimes' moves may come first.
std::string readUntilOpcode(TinyClient& client, uint16_t opcode)
{
    // The limit keeps a server that goes on sending other messages from holding the test forever.
    for (int i = 0; i < 50; ++i) {
        const std::string payload = client.readSealed(kKey);
        // A payload too short for an opcode is handed back as it is, so u16At stays within bounds
        // and the caller's comparison fails.
        if (payload.size() < 2 || u16At(payload, 0) == opcode)
            return payload;
    }
    return "<not sent>";
}

TEST(GameTestServerTest, TheProgramServesTheSampleWorldToTheSampleLoginOnlyAndStopsWhenItsClientLeaves)
{
    TempDir folder;
    // Port 0 lets the system choose a free port, which the program then reports in its first line.
    ChildProcess program(VELMORA_TEST_SERVER_PROGRAM, {"--port", "0", "--linger", "3"}, folder.path());
    // Waiting for the line's end makes sure that all digits of the port have arrived before they
    // are parsed.
    ASSERT_TRUE(program.waitForOutput("\n", 10s)) << program.errors();
    const std::string listening = "listening on 127.0.0.1:";
    ASSERT_EQ(program.output().rfind(listening, 0), 0u) << program.output();
    const auto port = uint16_t(std::stoi(program.output().substr(listening.size())));

    // The program is expected to send the default challenge; readChallenge checks this with the
    // same default options.
    LoginFields fields = answering();
    fields.account = "sample";
    fields.character = "Sample Knight";
    {
        TinyClient refused(port);
        readChallenge(refused);
        // The wrong password is an unusual word so that its absence from the program's output can
        // be checked at the end.
        fields.password = "letmein-guess";
        refused.write(loginFrame(fields));
        // The refusal is sealed with the key from the login, so it can be read only if the server
        // opened the RSA block before rejecting the account.
        EXPECT_EQ(refused.readSealed(kKey), ServerMessage().loginError("Wrong account or password.").bytes());
        EXPECT_TRUE(program.waitForOutput("login refused", 5s));
    }

    TinyClient client(port);
    readChallenge(client);
    fields.password = "sample";
    client.write(loginFrame(fields));
    // Only these three fields are filled in; the expected first message is built from them by the
    // same world class.
    LoginPacket login;
    login.accountName = fields.account;
    login.password = fields.password;
    login.characterName = fields.character;
    EXPECT_TRUE(client.readSealed(kKey) == SampleWorld().login(login).bytes());
    EXPECT_TRUE(program.waitForOutput("login of \"Sample Knight\" at 120,120,7", 5s));
    client.writeSealed(std::string("\x1D\x00", 2), kKey);
    EXPECT_EQ(readUntilOpcode(client, 0x1E), ServerMessage().pingBack().bytes());
    // The client asks to log out and keeps its socket open, so the end of the stream has to come
    // from the server.
    client.writeSealed(std::string("\x14\x00", 2), kKey);
    EXPECT_TRUE(client.endOfStream());

    // Nobody comes back within the linger time: the server stops on its own.
    EXPECT_EQ(program.waitForExit(30s), 0) << program.output();
    EXPECT_NE(program.output().find("the client left; stopping"), std::string::npos) << program.output();
    EXPECT_EQ(program.output().find("letmein"), std::string::npos);
    EXPECT_EQ(program.errors().find("letmein"), std::string::npos);
}

TEST(GameTestServerTest, TheProgramStopsWhenItsParentDies)
{
    TempDir folder;
    // A shell starts the server, says its process id, and is killed: the server must not outlive it.
    const std::string script = std::string("'") + VELMORA_TEST_SERVER_PROGRAM + "' --port 0 & echo \"server $!\"; wait";
    // The shell runs the server in the background and stays in its wait, so it is still the
    // server's parent when it is killed.
    ChildProcess shell("/bin/sh", {"-c", script}, folder.path());
    ASSERT_TRUE(shell.waitForOutput("listening on", 10s)) << shell.output() << shell.errors();
    const std::string said = shell.output();
    const auto at = said.find("server ");
    ASSERT_NE(at, std::string::npos) << said;
    // Seven characters are skipped to get past the word and its space; stoi then stops at the
    // first character that is not a digit.
    const std::string stat = "/proc/" + std::to_string(std::stoi(said.substr(at + 7))) + "/stat";

    // SIGKILL cannot be caught, so the shell has no chance to pass anything on and the server must
    // notice the loss by itself.
    shell.signal(SIGKILL);
    EXPECT_TRUE(shell.waitForExit(10s).has_value());
    // Gone, or a zombie that nobody reaped: either way no longer serving.
    const auto ended = [&stat] {
        std::ifstream file(stat);
        std::string pid, name, state;
        // The third field of the stat file is the process state. If the process is gone the file
        // does not open, the reads fail, and that counts as ended too.
        return !(file >> pid >> name >> state) || state == "Z";
    };
    // Nothing needs pumping here; the state is simply looked at every 20 ms for up to 10 s.
    EXPECT_TRUE(pumpUntil([] {}, ended, 10s, 20ms));
}

} // namespace
