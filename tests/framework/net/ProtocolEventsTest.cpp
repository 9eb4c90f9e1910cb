/*
 * Checks that scripts can follow a connection by assigning functions to fields of a protocol
 * object. The fixture starts Lua, registers the classes and publishes one protocol as a global.
 * The test installs handlers that record into Lua globals, drives the protocol from a loopback
 * peer and reads the globals back as text.
 */
#include "LoopbackPeer.h"

#include "framework/lua/LuaInterface.h"
#include "framework/net/Connection.h"
#include "framework/net/InputMessage.h"
#include "framework/net/Protocol.h"

#include <gtest/gtest.h>

#include <memory>

using namespace nettest;

namespace {

/// A protocol that a script drives through its event fields, without the game protocol's overrides.
class ProtocolEventsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_lua.init();
        g_lua.registerClass<Protocol>();
        g_lua.registerClass<InputMessage>();
        g_lua.pushObject(protocol);
        g_lua.setGlobal("protocol");
    }

    void TearDown() override
    {
        // The connection is ended and polled before the Lua state closes, because the script
        // handlers run in that state.
        protocol->disconnect();
        Connection::poll();
        Connection::terminate();
        g_lua.closeLuaState();
    }

    void run(const std::string& code)
    {
        g_lua.loadBuffer(code, "test");
        g_lua.safeCall(0, 0);
    }

    std::string global(const std::string& name)
    {
        g_lua.getGlobal(name);
        // A global that was not set reads as "nil", so a handler that has not run still gives text
        // to compare.
        const std::string value = g_lua.isNil() ? "nil" : g_lua.toString();
        g_lua.pop();
        return value;
    }

    Listener listener;
    std::shared_ptr<Protocol> protocol = std::make_shared<Protocol>();
};

} // namespace

TEST_F(ProtocolEventsTest, ScriptsHearConnectRecvAndErrorOnTheirProtocol)
{
    run("events = '' "
        "protocol.onConnect = function(p) events = events .. 'connect;' connected = tostring(p == protocol) end "
        "protocol.onRecv = function(p, message) events = events .. 'recv:' .. type(message) .. ';' end "
        "protocol.onError = function(p, text, code) events = events .. 'error;' errorText = text errorCode = code end");

    protocol->connect("127.0.0.1", listener.port());
    ASSERT_TRUE(pumpUntil([this] { return protocol->isConnected(); }));
    Socket peer = listener.accept();
    EXPECT_EQ(global("events"), "connect;");
    EXPECT_EQ(global("connected"), "true");

    protocol->recv();
    // A little-endian length of 2 and two bytes. The explicit 4 is needed because the literal
    // contains a zero byte.
    peer.send(std::string("\x02\x00hi", 4));
    ASSERT_TRUE(pumpUntil([this] { return global("events") == "connect;recv:userdata;"; }));

    // A new read is started so that the peer's close has something to fail.
    protocol->recv();
    peer.close();
    ASSERT_TRUE(pumpUntil([this] { return !protocol->isConnected(); }));
    EXPECT_EQ(global("events"), "connect;recv:userdata;error;");
    // The peer's close is the end-of-stream error: its text and its number.
    EXPECT_EQ(global("errorText"), "End of file");
    EXPECT_EQ(global("errorCode"), "2");
}
