/*
 * Checks the network bindings at three depths: messages handled within a script, a send through a
 * native protocol object, and an exchange with a peer over a loopback socket. Only the last needs
 * pumping, because its results arrive through callbacks while Connection is polled.
 */
#include "IoLuaApiFixture.h"

#include "framework/luaapi/FrameworkLuaApiSegments.h"
#include "framework/net/Connection.h"
#include "framework/net/OutputMessage.h"
#include "framework/net/Protocol.h"

#include "framework/net/LoopbackPeer.h"

#include <thread>

using namespace nettest;

namespace {

class NetworkLuaApiTest : public IoLuaApiTest
{
protected:
    void SetUp() override
    {
        IoLuaApiTest::SetUp();
        luaapi::registerNetwork(g_lua);
    }

    void TearDown() override
    {
        IoLuaApiTest::TearDown();
        // Closing the state releases the connections a script held. This poll lets work left
        // pending by that run before the service ends.
        Connection::poll();
        Connection::terminate();
    }
};

/// A protocol of native code whose `send` a script reaches through the base class's binding.
class RecordingProtocol : public Protocol
{
public:
    void send(const OutputMessagePtr& message) override { sent = message->getBuffer(); }
    std::string sent;
};

} // namespace

TEST_F(NetworkLuaApiTest, ScriptsBuildReadAndRefuseMessages)
{
    runScript("messages.lua");
}

TEST_F(NetworkLuaApiTest, SendReachesTheOverrideOfADerivedProtocol)
{
    // Naming Protocol as the base lets the script call the `send` bound for Protocol on this
    // object; virtual dispatch then reaches the override.
    g_lua.registerClass<RecordingProtocol, Protocol>();
    const auto protocol = std::make_shared<RecordingProtocol>();
    g_lua.pushObject(protocol);
    g_lua.setGlobal("recording");

    run("local message = OutputMessage.create() message:addString('hi') recording:send(message)", "send");
    // The buffer starts with a two-byte length, low byte first, followed by the text. The explicit
    // 4 is needed because the literal contains a zero byte, which would otherwise end the string
    // after one character.
    EXPECT_EQ(protocol->sent, std::string("\x02\x00hi", 4));
}

TEST_F(NetworkLuaApiTest, AScriptEchoesAFrameThroughItsOwnProtocol)
{
    Listener listener;
    // The peer has its own thread, so waiting for a client or for bytes does not hold up the
    // pumping below.
    std::thread echo([&listener] {
        Socket peer = listener.accept();
        if (!peer.valid())
            return;
        for (std::string bytes = peer.receiveSome(); !bytes.empty(); bytes = peer.receiveSome())
            peer.send(bytes);
    });

    g_lua.pushInteger(listener.port());
    g_lua.setGlobal("port");
    runScript("protocol.lua");
    EXPECT_TRUE(pumpUntilDone([] { Connection::poll(); }));
    EXPECT_EQ(failures(), std::vector<std::string>{});

    // The script disconnected, so the echo sees the end of the stream.
    echo.join();
}
