/*
 * Exercises a protocol over loopback sockets: outgoing frames are compared byte for byte, and a
 * raw peer writes good and bad incoming ones. A frame is a two-byte length, an optional Adler-32
 * checksum and a body; with encryption the body begins with its own two-byte length and is padded
 * to eight-byte blocks. RecordingProtocol stores what its hooks are given, while the frame helper
 * builds the same layout without using the protocol. The tests start an action, pump the network
 * until its effect shows and then check the records, the log and the connection state.
 */
#include "LoopbackPeer.h"

#include "framework/core/Logger.h"
#include "framework/net/Connection.h"
#include "framework/net/InputMessage.h"
#include "framework/net/OutputMessage.h"
#include "framework/net/Protocol.h"
#include "framework/net/Xtea.h"
#include "framework/util/checksum.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace nettest;

namespace {

const xtea::Key kKey = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};

/// Records what the hooks saw and, like the game protocol, reads the next frame after each one.
class RecordingProtocol : public Protocol
{
public:
    // Switches are only turned on here, so a test that needs another combination takes a new
    // protocol. The key is set even when encryption stays off.
    void useSwitches(bool checksum, bool encryption)
    {
        if (checksum)
            enableChecksum();
        if (encryption)
            enableXteaEncryption();
        setXteaKey(kKey[0], kKey[1], kKey[2], kKey[3]);
    }

    int connects = 0;
    std::vector<std::string> payloads;
    std::vector<std::error_code> errors;

protected:
    void onConnect() override { ++connects; }
    void onRecv(const InputMessagePtr& message) override
    {
        std::string payload;
        // Reading to the end shows exactly what the protocol hands on: a header or padding left in
        // the message would appear in the payload.
        while (!message->eof())
            payload += char(message->getU8());
        payloads.push_back(payload);
        // One recv delivers one frame, so without this call the frames after the first would stay
        // unread.
        recv();
    }
    void onError(const std::error_code& error) override
    {
        errors.push_back(error);
        // The error is recorded first; the base hook then disconnects.
        Protocol::onError(error);
    }
};

std::string le16(uint16_t value)
{
    // Copies the host's bytes, which match the wire on a little-endian machine.
    return std::string(reinterpret_cast<const char*>(&value), 2);
}
std::string le32(uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

/// The frame as the peer writes it, built by hand from the wire layout.
std::string frame(const std::string& payload, bool checksum, bool encryption)
{
    std::string body = payload;
    if (encryption) {
        // The inner length counts the payload alone, which lets the receiver tell payload from
        // padding.
        body = le16(uint16_t(payload.size())) + payload;
        // Rounds up to whole blocks: a 6-byte payload gives 8 and stays 8, while a 7-byte payload
        // gives 9 and becomes 16. This has to come before encryption, since the cipher leaves a
        // partial block unencrypted.
        body.resize((body.size() + 7) / 8 * 8, '\0');
        xtea::encrypt(reinterpret_cast<uint8_t*>(body.data()), body.size(), kKey);
    }
    // The checksum is taken over the encrypted bytes, so it is added after encryption. The outer
    // length is written last and counts the checksum as well.
    if (checksum)
        body = le32(stdext::adler32(reinterpret_cast<const uint8_t*>(body.data()), body.size())) + body;
    return le16(uint16_t(body.size())) + body;
}

// Looks only at entries from the given index on. Callers note the history size before they act, so
// the same text from an earlier case does not count.
bool loggedSince(std::size_t from, const std::string& text)
{
    const auto history = g_logger.history();
    for (std::size_t i = from; i < history.size(); ++i)
        if (history[i].line.find(text) != std::string::npos)
            return true;
    return false;
}

class ProtocolTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Disconnects and drops the fixture's reference before polling, so that handlers still
        // queued can run before the network is terminated.
        protocol->disconnect();
        protocol.reset();
        Connection::poll();
        Connection::terminate();
    }

    void connect(bool checksum, bool encryption)
    {
        protocol->useSwitches(checksum, encryption);
        protocol->connect("127.0.0.1", listener.port());
        EXPECT_TRUE(protocol->isConnecting());
        // connect only starts the attempt, and onConnect arrives while the network is pumped.
        ASSERT_TRUE(pumpUntil([this] { return protocol->connects == 1; }));
        EXPECT_TRUE(protocol->isConnected());
        // The system completes the handshake for a listening socket, so the client can be
        // connected before the peer is accepted here.
        peer = listener.accept();
        ASSERT_TRUE(peer.valid());
    }

    void sendPayload(const std::string& payload)
    {
        auto message = std::make_shared<OutputMessage>();
        // Byte by byte, because addString would put a length in front of the payload.
        for (char byte : payload)
            message->addU8(uint8_t(byte));
        protocol->send(message);
        EXPECT_EQ(message->getMessageSize(), 0); // reset after sending
    }

    Listener listener;
    Socket peer;
    std::shared_ptr<RecordingProtocol> protocol = std::make_shared<RecordingProtocol>();
};

struct FrameCase
{
    bool checksum;
    bool encryption;
    std::string payload;
    // Counts the whole frame, including the two bytes of the outer length.
    std::size_t wireSize;
};

} // namespace

TEST_F(ProtocolTest, PlainAndChecksummedFramesByteForByte)
{
    connect(false, false);
    sendPayload("\x01\x02");
    pumpFor(0ms);
    EXPECT_EQ(peer.receive(4), std::string("\x02\x00\x01\x02", 4));

    // The switch takes effect on the next frame of the open connection. The length grows from 2 to
    // 6 for the four checksum bytes. For 01 02 the low half runs 1, 2, 4 and the high half adds
    // these up as 0, 2, 6.
    protocol->enableChecksum();
    sendPayload("\x01\x02");
    pumpFor(0ms);
    // Adler-32 of 01 02 is 0x00060004.
    EXPECT_EQ(peer.receive(8), std::string("\x06\x00\x04\x00\x06\x00\x01\x02", 8));
}

TEST_F(ProtocolTest, EncryptedFramesArePaddedToWholeBlocks)
{
    const FrameCase cases[] = {
        {false, true, "123456", 2 + 8},      // 2 + 6 fills one block: no padding
        {false, true, "1234567", 2 + 16},    // seven zero bytes of padding
        {true, true, "1234567", 2 + 4 + 16}, // the length counts the checksum too
        {true, true, "", 2 + 4 + 8},
    };
    for (const FrameCase& c : cases) {
        auto local = std::make_shared<RecordingProtocol>();
        local->useSwitches(c.checksum, c.encryption);
        local->connect("127.0.0.1", listener.port());
        ASSERT_TRUE(pumpUntil([&] { return local->connects == 1; }));
        Socket end = listener.accept();

        auto message = std::make_shared<OutputMessage>();
        for (char byte : c.payload)
            message->addU8(uint8_t(byte));
        local->send(message);
        pumpFor(0ms);
        // Asks for one byte more than expected, so that surplus bytes would be noticed; the short
        // timeout ends the wait when there are none.
        const std::string wire = end.receive(c.wireSize + 1, 200ms);
        EXPECT_EQ(wire, frame(c.payload, c.checksum, c.encryption)) << c.payload;
        EXPECT_EQ(wire.size(), c.wireSize);

        // Deciphering restores the inner length, the payload and the zero padding.
        std::string body = wire.substr(c.checksum ? 6 : 2);
        xtea::decrypt(reinterpret_cast<uint8_t*>(body.data()), body.size(), kKey);
        // For "1234567" this is 07 00, seven payload bytes and seven zeros, 16 in all.
        std::string expected = le16(uint16_t(c.payload.size())) + c.payload;
        expected.resize(c.wireSize - (c.checksum ? 6 : 2), '\0');
        EXPECT_EQ(body, expected);
        local->disconnect();
    }
}

TEST_F(ProtocolTest, ReceivesFrameAfterFrame)
{
    connect(true, true);
    protocol->recv();
    const std::string big(60000, 'b');
    // Two frames arrive in one write, the second with an empty payload; each must reach onRecv
    // separately.
    peer.send(frame("first", true, true) + frame("", true, true));
    // The big frame is cut in its body, and the pause lets the protocol meet an unfinished frame.
    // Building it twice is fine because the same input and key give the same bytes.
    peer.send(frame(big, true, true).substr(0, 1000));
    pumpFor(20ms);
    peer.send(frame(big, true, true).substr(1000));
    ASSERT_TRUE(pumpUntil([this] { return protocol->payloads.size() == 3; }));
    EXPECT_EQ(protocol->payloads[0], "first");
    EXPECT_EQ(protocol->payloads[1], "");
    // Compared inside EXPECT_TRUE, so a failure does not print two strings of 60000 bytes.
    EXPECT_TRUE(protocol->payloads[2] == big);
    // Any value from 0 up means that a connection is there; without one the result is -1.
    EXPECT_GE(protocol->getMillisSinceLastRead(), 0);
}

TEST_F(ProtocolTest, BadFramesAreDroppedWithTheirReason)
{
    struct BadFrame
    {
        const char* name;
        bool checksum;
        bool encryption;
        std::string wire;
        const char* log;
    };
    std::string corrupted = frame("hello", true, false);
    // Changes the last body byte after the checksum was computed, so the two no longer agree.
    corrupted.back() ^= 0x40;
    // Twelve bytes are not a whole number of eight-byte blocks.
    std::string twelve = le16(12) + std::string(12, '\x11');
    std::string innerTooLong = le16(0xFFF9) + "abcdef"; // 0xFFF9 + 2 > 8
    xtea::encrypt(reinterpret_cast<uint8_t*>(innerTooLong.data()), 8, kKey);
    // 0xFFFF plus the two length bytes is 65537, which in 16 bits would become 1 and pass as
    // smaller than the 8 bytes present.
    std::string innerMax = le16(0xFFFF) + "abcdef"; // must not wrap around to a small size
    xtea::encrypt(reinterpret_cast<uint8_t*>(innerMax.data()), 8, kKey);
    // Each frame is wrong in one respect for its switches. The last one announces 65535 bytes but
    // only 100 follow, so it has to be refused on its length alone, without waiting for the rest.
    const BadFrame cases[] = {
        {"checksum", true, false, corrupted, "got a network message with invalid checksum"},
        {"encrypted size", false, true, twelve, "invalid encrypted network message"},
        {"inner length", false, true, le16(8) + innerTooLong, "invalid decrypted network message"},
        {"largest inner length", false, true, le16(8) + innerMax, "invalid decrypted network message"},
        {"shorter than its checksum", true, false, le16(3) + "abc",
         "dropped a malformed network message: InputMessage eof reached"},
        {"no inner length", false, true, le16(0), "dropped a malformed network message: InputMessage eof reached"},
        {"longer than the buffer", true, true, le16(65535) + std::string(100, 'x'),
         "dropped a malformed network message: InputMessage max buffer size reached"},
    };

    for (const BadFrame& c : cases) {
        auto local = std::make_shared<RecordingProtocol>();
        local->useSwitches(c.checksum, c.encryption);
        local->connect("127.0.0.1", listener.port());
        ASSERT_TRUE(pumpUntil([&] { return local->connects == 1; }));
        Socket end = listener.accept();
        const std::size_t logStart = g_logger.history().size();

        local->recv();
        end.send(c.wire);
        ASSERT_TRUE(pumpUntil([&] { return loggedSince(logStart, c.log); }, 2s)) << c.name;
        if (std::string(c.name) == "encrypted size") {
            EXPECT_TRUE(loggedSince(logStart, "failed to decrypt message"));
        }
        // Dropped, and nothing more is read: a good frame after it goes unseen.
        end.send(frame("good", c.checksum, c.encryption));
        // A dropped frame does not reach onRecv, the hook that asks for the next one, so the good
        // frame stays unread. The connection itself remains open.
        pumpFor(30ms);
        EXPECT_TRUE(local->payloads.empty()) << c.name;
        EXPECT_TRUE(local->isConnected()) << c.name;
        local->disconnect();
    }
}

TEST_F(ProtocolTest, AFrameCutShortByTheEndOfTheStreamIsDropped)
{
    connect(false, false);
    const std::size_t logStart = g_logger.history().size();
    protocol->recv();
    // Announces ten bytes and sends three before closing.
    peer.send(le16(10) + "abc");
    peer.close();
    ASSERT_TRUE(pumpUntil([this] { return !protocol->errors.empty(); }));
    EXPECT_TRUE(loggedSince(logStart, "dropped a malformed network message: the stream ended inside a frame"));
    EXPECT_TRUE(protocol->payloads.empty());
    // The cut frame is only logged; the end of the stream is the single error the hook sees.
    EXPECT_EQ(protocol->errors.size(), 1u);
    EXPECT_TRUE(Connection::isEndOfStream(protocol->errors[0]));
    // The base hook disconnects.
    EXPECT_FALSE(protocol->isConnected());
    EXPECT_FALSE(protocol->isConnecting());
    EXPECT_EQ(protocol->getMillisSinceLastRead(), -1);
    EXPECT_EQ(protocol->getConnection(), nullptr);
}

TEST_F(ProtocolTest, DisconnectClearsTheStateAndSendingWithoutAConnectionDiscards)
{
    connect(false, false);
    protocol->disconnect();
    EXPECT_FALSE(protocol->isConnected());
    EXPECT_FALSE(protocol->isConnecting());
    EXPECT_EQ(protocol->getMillisSinceLastRead(), -1);
    // The disconnect reaches the other side as a closed stream.
    EXPECT_TRUE(peer.peerClosed());

    // sendPayload also checks that the message is reset, so it is emptied even when there is
    // nowhere to send it.
    sendPayload("lost");
    protocol->recv();
    pumpFor(20ms);
    EXPECT_TRUE(protocol->errors.empty());
}

TEST_F(ProtocolTest, AReplacedConnectionNoLongerSpeaksForTheProtocol)
{
    connect(false, false);
    // Leaves a read pending on the first connection, which is what can still deliver data after
    // the replacement.
    protocol->recv();
    Listener second;
    protocol->connect("127.0.0.1", second.port());
    ASSERT_TRUE(pumpUntil([this] { return protocol->connects == 2; }));
    Socket secondPeer = second.accept();
    const std::size_t logStart = g_logger.history().size();

    // The old read completes, but its frame is logged and not passed to the hooks.
    peer.send(frame("stale", false, false));
    ASSERT_TRUE(pumpUntil([&] { return loggedSince(logStart, "received data while disconnected"); }));
    peer.close(); // the old connection's end is not the protocol's error
    pumpFor(30ms);
    EXPECT_TRUE(protocol->payloads.empty());
    EXPECT_TRUE(protocol->errors.empty());
    EXPECT_TRUE(protocol->isConnected());

    // The earlier recv belonged to the old connection, so the new one needs its own.
    protocol->recv();
    secondPeer.send(frame("fresh", false, false));
    ASSERT_TRUE(pumpUntil([this] { return !protocol->payloads.empty(); }));
    EXPECT_EQ(protocol->payloads[0], "fresh");
}

TEST_F(ProtocolTest, XteaKeysAreSetReadAndDrawnAtRandom)
{
    protocol->setXteaKey(1, 2, 3, 0xFFFFFFFF);
    EXPECT_EQ(protocol->getXteaKey(), (std::vector<uint32_t>{1, 2, 3, 0xFFFFFFFF}));
    auto other = std::make_shared<Protocol>();
    EXPECT_EQ(other->getXteaKey(), (std::vector<uint32_t>{0, 0, 0, 0}));
    protocol->generateXteaKey();
    other->generateXteaKey();
    // Two independently drawn random keys are practically certain to differ.
    EXPECT_NE(protocol->getXteaKey(), other->getXteaKey());
}
