/*
 * Tests a server that takes one connection per request and hands over only the peer it was told to
 * expect. connectClient starts the client and names it as that peer, acceptNext asks for one
 * connection, and the callback collects what the server hands over. Raw sockets play the
 * strangers, and the tests pump the network until a connection is handed over or closed.
 */
#include "LoopbackPeer.h"

#include "framework/core/Logger.h"
#include "framework/net/Connection.h"
#include "framework/net/Server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace nettest;
using testing::HasSubstr;

namespace {

/// A server on a free port and the client connection it is meant to serve, as the playback pairs them.
class ServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        server = Server::create(port);
        ASSERT_NE(server, nullptr);
        server->setAcceptCallback([this](const ConnectionPtr& connection) { accepted.push_back(connection); });
    }

    void TearDown() override
    {
        // Everything is closed before the poll, so handlers still queued run while the fixture
        // captured by the accept callback exists.
        for (const ConnectionPtr& connection : accepted)
            connection->close();
        accepted.clear();
        client->close();
        // The server is null when its creation failed in SetUp, and TearDown runs even then.
        if (server)
            server->close();
        server.reset();
        Connection::poll();
        Connection::terminate();
    }

    void connectClient()
    {
        client->connect("127.0.0.1", port, [] {});
        server->setExpectedPeer(client);
    }

    uint16_t port = freePort();
    ServerPtr server;
    std::vector<ConnectionPtr> accepted;
    std::shared_ptr<Connection> client = std::make_shared<Connection>();
};

} // namespace

TEST_F(ServerTest, HandsTheExpectedPeerOverAsAConnectedConnection)
{
    server->acceptNext();
    connectClient();
    ASSERT_TRUE(pumpUntil([this] { return accepted.size() == 1 && client->isConnected(); }));
    const ConnectionPtr& served = accepted[0];
    EXPECT_TRUE(served->isConnected());
    EXPECT_FALSE(served->isConnecting());
    EXPECT_EQ(served->getIp(), 0x0100007Fu);

    served->write(reinterpret_cast<const uint8_t*>("replay"), 6);
    std::string got;
    client->read(6,
                 [&](const uint8_t* bytes, uint16_t size) { got.assign(reinterpret_cast<const char*>(bytes), size); });
    ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, "replay");
}

TEST_F(ServerTest, AnyOtherLocalProcessIsClosedAndTheServerWaitsOn)
{
    server->acceptNext();
    Socket intruder = connectTo(port); // before our own client exists
    ASSERT_TRUE(intruder.valid());
    // The wait inside the condition is kept to 1ms so that pumping goes on; the server can close
    // the stranger only while it is pumped.
    EXPECT_TRUE(pumpUntil([&] { return intruder.peerClosed(1ms); }));
    EXPECT_TRUE(accepted.empty());

    // There is no second acceptNext: turning a stranger away does not use up the request.
    connectClient();
    Socket lateIntruder = connectTo(port);
    ASSERT_TRUE(pumpUntil([this] { return accepted.size() == 1; }));
    // The stream went to our client: what the server writes reaches it and not the intruder.
    accepted[0]->write(reinterpret_cast<const uint8_t*>("ours"), 4);
    std::string got;
    ASSERT_TRUE(pumpUntil([this] { return client->isConnected(); }));
    client->read(4,
                 [&](const uint8_t* bytes, uint16_t size) { got.assign(reinterpret_cast<const char*>(bytes), size); });
    ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, "ours");
    // The empty result shows that nothing of what the server wrote reached the stranger.
    EXPECT_EQ(lateIntruder.receiveSome(16, 20ms), "");
}

TEST_F(ServerTest, OneAcceptTakesOnePeer)
{
    server->acceptNext();
    connectClient();
    ASSERT_TRUE(pumpUntil([this] { return accepted.size() == 1; }));

    // This peer is expected and connects, but the only request has been used, so it waits until
    // the next acceptNext takes it.
    auto second = std::make_shared<Connection>();
    second->connect("127.0.0.1", port, [] {});
    server->setExpectedPeer(second);
    pumpFor(50ms);
    EXPECT_EQ(accepted.size(), 1u);

    server->acceptNext();
    ASSERT_TRUE(pumpUntil([this] { return accepted.size() == 2; }));
    // A local connection that TearDown does not know, so it is closed here.
    second->close();
}

TEST_F(ServerTest, ClosingCancelsAPendingAccept)
{
    server->acceptNext();
    server->close();
    EXPECT_FALSE(server->isOpen());
    connectClient();
    pumpFor(50ms);
    EXPECT_TRUE(accepted.empty());
    // Closing a server that is already closed must do nothing.
    EXPECT_NO_THROW(server->close());
}

TEST_F(ServerTest, APortThatCannotBeBoundGivesNoServer)
{
    const std::size_t logStart = g_logger.history().size();
    EXPECT_EQ(Server::create(port), nullptr); // our own server holds it
    // Stops the test here if nothing was logged, because back() on an empty history is undefined.
    ASSERT_GT(g_logger.history().size(), logStart);
    EXPECT_THAT(g_logger.history().back().line, HasSubstr("[Error] Failed to initialize server: "));
    EXPECT_THAT(g_logger.history().back().line, HasSubstr("Address already in use"));
}
