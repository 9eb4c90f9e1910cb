#include "GameTestSupport.h"
#include "framework/net/LoopbackPeer.h"

#include "framework/core/Logger.h"
#include "framework/crypt/Crypt.h"
#include "framework/net/Connection.h"

#include <gtest/gtest.h>

using namespace gametest;
using namespace nettest;

namespace {

/// A game protocol whose received messages the test hands in directly and whose requests it keeps.
class LoginProtocol : public CapturingProtocol
{
public:
    using CapturingProtocol::CapturingProtocol;
    using CapturingProtocol::onRecv;
};

/// Reads the login packet's fields in order, as the server would.
struct PacketReader
{
    std::string bytes;
    size_t pos = 0;

    uint32_t number(int width)
    {
        uint32_t value = 0;
        for (int i = 0; i < width; ++i)
            value |= uint32_t(uint8_t(bytes.at(pos + size_t(i)))) << (8 * i);
        pos += size_t(width);
        return value;
    }
    std::string text()
    {
        const size_t size = number(2);
        std::string value = bytes.substr(pos, size);
        pos += size;
        return value;
    }
};

class ProtocolGameLoginTest : public testing::Test
{
protected:
    void SetUp() override
    {
        harness.game.setVersion(3, 14, 159);
        harness.game.setDatHash("dat");
        harness.game.setSprHash("spr");
        harness.game.setBinHash("bin");
        harness.game.setModHash("mod");
    }
    void TearDown() override
    {
        protocol->disconnect();
        Connection::poll();
        Connection::terminate();
    }

    void receive(const std::string& hexBytes) { protocol->onRecv(message(hex(hexBytes))); }

    bool logged(const std::string& text) const { return loggedSince(m_logStart, text) > 0; }

    GameHarness harness;
    Listener listener;
    std::shared_ptr<LoginProtocol> protocol = std::make_shared<LoginProtocol>(harness.game);
    size_t m_logStart = g_logger.history().size();
};

} // namespace

TEST_F(ProtocolGameLoginTest, TheChallengeIsAnsweredWithTheLoginPacket)
{
    protocol->login("acct5", "secret", "127.0.0.1", listener.port(), "Knight");
    receive("07 00 1F 00 01 02 03 04 05"); // inner length 7, challenge

    ASSERT_EQ(protocol->sent.size(), 1u);
    PacketReader packet{protocol->sent[0]};
    EXPECT_EQ(packet.number(1), 10u); // password login
    EXPECT_EQ(packet.number(2), 1u);  // the operating system: Linux
    EXPECT_EQ(packet.number(4), 3u);
    EXPECT_EQ(packet.number(4), 14u);
    EXPECT_EQ(packet.number(4), 159u);
    EXPECT_EQ(packet.number(2), 0u);
    EXPECT_EQ(packet.text(), "Knight");
    packet.text(); // machine identifier
    EXPECT_EQ(packet.text(), "dat");
    EXPECT_EQ(packet.text(), "spr");
    EXPECT_EQ(packet.text(), "bin");
    EXPECT_EQ(packet.text(), "mod");
    // The rest is the RSA block, exactly one key long, with no credential readable in the clear.
    EXPECT_EQ(packet.bytes.size() - packet.pos, size_t(g_crypt.rsaGetSize()));
    EXPECT_EQ(packet.bytes.find("acct5"), std::string::npos);
    EXPECT_EQ(packet.bytes.find("secret"), std::string::npos);
}

TEST_F(ProtocolGameLoginTest, ATokenLoginSaysSoInItsFirstByte)
{
    protocol->loginWithToken("token", true, "127.0.0.1", listener.port(), "Knight");
    receive("07 00 1F 00 01 02 03 04 05");
    ASSERT_EQ(protocol->sent.size(), 1u);
    EXPECT_EQ(uint8_t(protocol->sent[0][0]), 11);
    EXPECT_EQ(protocol->sent[0].find("token"), std::string::npos);
}

TEST_F(ProtocolGameLoginTest, AFirstMessageWhoseSizeDisagreesIsDropped)
{
    for (const char* bytes : {"08 00 1F 00 01 02 03 04 05", "06 00 1F 00 01 02 03 04 05", "07"}) {
        protocol = std::make_shared<LoginProtocol>(harness.game);
        m_logStart = g_logger.history().size();
        receive(bytes);
        EXPECT_TRUE(protocol->sent.empty()) << bytes;
        EXPECT_TRUE(logged("invalid message size")) << bytes;
    }
}

TEST_F(ProtocolGameLoginTest, APlaybackTakesItsFirstMessageAsItComesAndAnswersNoChallenge)
{
    protocol->setPlaybackMode(true);
    receive("1F 00 01 02 03 04 05 1D 00");
    EXPECT_TRUE(protocol->sent.empty());
    EXPECT_FALSE(logged("invalid message size"));
    EXPECT_FALSE(logged("parse message exception"));
}
