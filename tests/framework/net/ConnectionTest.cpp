/*
 * Exercises asynchronous connections against plain loopback sockets, both ends driven from one
 * thread. Callbacks run while the shared I/O service is polled, so a test starts an operation,
 * pumps until a condition holds or time runs out, and then inspects what the callbacks recorded.
 * The peer's end uses blocking calls with a time limit and needs no polling. The service is static
 * and outlives a single connection, so tests close their connections before terminating it.
 */
#include "LoopbackPeer.h"

#include "framework/core/Logger.h"
#include "framework/net/Connection.h"
#include "framework/util/exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>

using namespace nettest;
using testing::HasSubstr;

namespace {

/// A connection to a listener of the test, with what its callbacks saw.
class ConnectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        connection->setErrorCallback([this](const std::error_code& error) { errors.push_back(error); });
    }

    void TearDown() override
    {
        // The callbacks point into this fixture, so the connection is closed and the leftover
        // handlers are run before the fixture goes away.
        connection->close();
        connection.reset();
        Connection::poll(); // lets the cancelled handlers release what they hold
        Connection::terminate();
    }

    /// Connects and accepts; the test then holds both ends.
    void connectToPeer()
    {
        // The system completes the handshake for a listening socket before accept() is called, so
        // the test can wait for isConnected() first and fetch the peer afterwards.
        connection->connect("127.0.0.1", listener.port(), [this] { ++connects; });
        ASSERT_TRUE(pumpUntil([this] { return connection->isConnected(); }));
        peer = listener.accept();
        ASSERT_TRUE(peer.valid());
        EXPECT_EQ(connects, 1);
        EXPECT_FALSE(connection->isConnecting());
    }

    /// What the peer receives while the connection is polled: writes leave only on a poll.
    std::string receiveWhilePumping(std::size_t size)
    {
        std::string received;
        pumpUntil([&] {
            // Asking for just the missing bytes leaves later ones in the socket and keeps the
            // subtraction from wrapping. The 1 ms wait lets polling continue between attempts. On
            // time-out the shorter string is returned, and the caller's comparison fails.
            received += peer.receiveSome(size - received.size(), 1ms);
            return received.size() >= size;
        });
        return received;
    }

    // The count passed to the callback can be smaller than the size asked for, when the stream
    // ends inside the read.
    void startRead(uint16_t size)
    {
        connection->read(size, [this](const uint8_t* bytes, uint16_t count) {
            reads.emplace_back(reinterpret_cast<const char*>(bytes), count);
        });
    }

    Listener listener;
    Socket peer;
    std::shared_ptr<Connection> connection = std::make_shared<Connection>();
    std::vector<std::error_code> errors;
    // One entry per read callback, so its size also counts the completed reads.
    std::vector<std::string> reads;
    int connects = 0;
};

} // namespace

TEST_F(ConnectionTest, AReadCompletesOnlyWhenAllItsBytesArrived)
{
    connectToPeer();
    startRead(10);
    peer.send("abc");
    pumpFor(50ms);
    EXPECT_TRUE(reads.empty());

    peer.send("defghijklm"); // the last three belong to the next read
    ASSERT_TRUE(pumpUntil([this] { return !reads.empty(); }));
    EXPECT_EQ(reads, std::vector<std::string>{"abcdefghij"});

    // No further send is needed: "klm" arrived with the earlier bytes and must have been kept for
    // this read.
    startRead(3);
    ASSERT_TRUE(pumpUntil([this] { return reads.size() == 2; }));
    EXPECT_EQ(reads[1], "klm");
    EXPECT_TRUE(errors.empty());
}

TEST_F(ConnectionTest, SilenceAfterAReadTimesOutOnceAndCloses)
{
    connectToPeer();
    Connection::setTimeout(150ms); // after the connect, which a loaded machine may take long for
    startRead(4);
    ASSERT_TRUE(pumpUntil([this] { return !errors.empty(); }));
    // Twice the time-out, long enough for a second report to show up if there were one.
    pumpFor(300ms);

    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Connection::isTimedOut(errors[0])) << errors[0].message();
    EXPECT_EQ(connection->getError(), errors[0]);
    EXPECT_FALSE(connection->isConnected());
    EXPECT_TRUE(reads.empty());
    EXPECT_TRUE(peer.peerClosed());
}

TEST_F(ConnectionTest, APeerClosingInsideAReadDeliversTheBytesThatCameThenTheEnd)
{
    connectToPeer();
    startRead(10);
    peer.send("abc");
    peer.close();
    ASSERT_TRUE(pumpUntil([this] { return !errors.empty(); }));

    // Ten bytes were asked for, yet the read callback runs with the three that came, and the end
    // of the stream is reported separately as the one error.
    EXPECT_EQ(reads, std::vector<std::string>{"abc"});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Connection::isEndOfStream(errors[0])) << errors[0].message();
    EXPECT_FALSE(connection->isConnected());
}

TEST_F(ConnectionTest, WritesOfOneTurnLeaveAsOneWriteInOrder)
{
    connectToPeer();
    // Taken as a baseline, so the checks below do not depend on how many buffers the pool already
    // holds.
    const std::size_t pooledBefore = Connection::getPooledOutputBuffers();
    connection->write(reinterpret_cast<const uint8_t*>("ab"), 2);
    connection->write(reinterpret_cast<const uint8_t*>("cd"), 2);
    EXPECT_EQ(receiveWhilePumping(4), "abcd");
    // The buffer returns to the pool when the connection's side of the write completes, which may
    // be after the peer has the bytes. The extra 20 ms then give a second buffer time to appear.
    ASSERT_TRUE(pumpUntil([&] { return Connection::getPooledOutputBuffers() > pooledBefore; }));
    pumpFor(20ms);
    EXPECT_EQ(Connection::getPooledOutputBuffers(), pooledBefore + 1); // one buffer: one socket write

    // The pooled buffer is reused and starts empty.
    connection->write(reinterpret_cast<const uint8_t*>("ef"), 2);
    // write() takes the buffer from the pool at once, before any poll, so the count is back at the
    // baseline.
    EXPECT_EQ(Connection::getPooledOutputBuffers(), pooledBefore);
    EXPECT_EQ(receiveWhilePumping(2), "ef");
}

TEST_F(ConnectionTest, ManyTurnsOfWritesKeepTheirOrder)
{
    connectToPeer();
    std::string sent;
    for (int turn = 0; turn < 200; ++turn) {
        // Length and letter change with the turn: turn 0 gives 1000 times 'a', turn 1 gives 1001
        // times 'b', and turn 199 gives 1199 bytes. The total is 219900 bytes, and chunks that
        // swap places change the result.
        const std::string chunk(1000 + turn, char('a' + turn % 26));
        connection->write(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
        sent += chunk;
        Connection::poll();
    }
    // A plain truth check keeps a failure from printing both long strings.
    EXPECT_TRUE(receiveWhilePumping(sent.size()) == sent);
}

TEST_F(ConnectionTest, WritesBeforeTheConnectionStandsAreDropped)
{
    connection->connect("127.0.0.1", listener.port(), [this] { ++connects; });
    // Nothing has been polled since connect(), so the connection does not stand yet. Had these
    // bytes been queued, the peer's first four would read "earl" instead of "late".
    connection->write(reinterpret_cast<const uint8_t*>("early"), 5);
    ASSERT_TRUE(pumpUntil([this] { return connection->isConnected(); }));
    peer = listener.accept();
    connection->write(reinterpret_cast<const uint8_t*>("late"), 4);
    EXPECT_EQ(receiveWhilePumping(4), "late");
}

TEST_F(ConnectionTest, CloseRightAfterAWriteStillSendsTheBytes)
{
    connectToPeer();
    connection->write(reinterpret_cast<const uint8_t*>("bye"), 3);
    // There is no poll between the write and the peer's receive, so close() itself has to send the
    // waiting bytes before it ends the stream.
    connection->close();
    EXPECT_EQ(peer.receive(3), "bye");
    EXPECT_TRUE(peer.peerClosed());
    pumpFor(20ms);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ConnectionTest, NothingIsReportedAfterClose)
{
    connectToPeer();
    startRead(2);
    connection->close();
    peer.send("xy");
    peer.close();
    pumpFor(50ms);
    EXPECT_TRUE(reads.empty());
    EXPECT_TRUE(errors.empty());

    // Both calls must return quietly on a closed connection: no exception, and no callback during
    // the pumping that follows.
    connection->read(2, [](const uint8_t*, uint16_t) { FAIL() << "a closed connection reads nothing"; });
    connection->write(reinterpret_cast<const uint8_t*>("z"), 1);
    pumpFor(20ms);
}

TEST_F(ConnectionTest, ARefusedConnectIsReportedOnce)
{
    // The listener behind this port is already gone when freePort() returns, so the connect is
    // refused.
    const uint16_t closedPort = freePort();
    connection->connect("127.0.0.1", closedPort, [this] { ++connects; });
    EXPECT_TRUE(connection->isConnecting());
    ASSERT_TRUE(pumpUntil([this] { return !errors.empty(); }));
    // Keeps polling after the first error so that a repeated report would be counted.
    pumpFor(50ms);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::errc::connection_refused) << errors[0].message();
    EXPECT_FALSE(connection->isConnecting());
    EXPECT_FALSE(connection->isConnected());
    EXPECT_EQ(connects, 0);
}

TEST_F(ConnectionTest, EveryResolvedAddressIsTriedInTurn)
{
    // The empty host resolves to the loopback address of every configured family, IPv6 first where
    // the machine has it. The listener takes IPv4 only: ::1 refuses, and 127.0.0.1 must be tried next.
    connection->connect("", listener.port(), [this] { ++connects; });
    // Stops on an error too, so a failure shows its message at once instead of after the full
    // wait.
    ASSERT_TRUE(pumpUntil([this] { return connection->isConnected() || !errors.empty(); }));
    ASSERT_TRUE(errors.empty()) << errors[0].message();
    EXPECT_EQ(connects, 1);
    // The lowest byte, 0x7F, is 127 and the highest, 0x01, is the last octet: 127.0.0.1. A
    // connection to ::1 would have answered 0.
    EXPECT_EQ(connection->getIp(), 0x0100007Fu);
}

TEST_F(ConnectionTest, ACallbackThatThrowsIsLoggedAndThePollGoesOn)
{
    connection->connect("127.0.0.1", listener.port(),
                        [] { throw std::system_error(std::make_error_code(std::errc::io_error), "connect callback"); });
    auto other = std::make_shared<Connection>();
    bool otherConnected = false;
    other->connect("127.0.0.1", listener.port(), [&] { otherConnected = true; });

    bool done = false;
    // The second connection must still get its callback, and the first must stay connected
    // although its own callback threw.
    EXPECT_NO_THROW(done = pumpUntil([&] { return otherConnected && connection->isConnected(); }));
    EXPECT_TRUE(done);
    const auto history = g_logger.history();
    EXPECT_TRUE(std::any_of(history.begin(), history.end(), [](const Logger::LogMessage& entry) {
        return entry.line.find("[Error] network handler failed: connect callback") != std::string::npos;
    }));
    // TearDown closes the fixture's connection alone; this one, whose callback refers to a local
    // variable, is closed here.
    other->close();
}

TEST_F(ConnectionTest, ASecondReadWhileOneIsPendingIsRefused)
{
    connectToPeer();
    startRead(2);
    // The refusal must leave the first read as it was: the two bytes sent next complete it,
    // whereas a read of four would go on waiting.
    EXPECT_THROW(startRead(4), stdext::exception);
    peer.send("ok");
    ASSERT_TRUE(pumpUntil([this] { return !reads.empty(); }));
    EXPECT_EQ(reads[0], "ok");
}

TEST_F(ConnectionTest, GetIpAnswersThePeerAddressOrLogsAndAnswersZero)
{
    // Asked before any connect, so there is no remote end to name.
    EXPECT_EQ(connection->getIp(), 0u);
    EXPECT_THAT(g_logger.history().back().line, HasSubstr("[Error] Getting remote ip"));

    connectToPeer();
    EXPECT_EQ(connection->getIp(), 0x0100007Fu); // 127.0.0.1, first octet lowest
}

TEST_F(ConnectionTest, ActivityTimeMovesWithEveryCompletedRead)
{
    connectToPeer();
    const int64_t connectedAt = connection->getActivityTime();
    startRead(1);
    pumpFor(20ms);
    peer.send("x");
    ASSERT_TRUE(pumpUntil([this] { return !reads.empty(); }));
    // Counted in microseconds, 15000 is 15 ms, which leaves 5 ms of slack on the 20 ms pumped
    // before the byte was sent.
    EXPECT_GE(connection->getActivityTime() - connectedAt, 15000);
}

TEST(ConnectionIpv6Test, GetIpOfAnIpv6PeerLogsAndAnswersZero)
{
    Socket listener(::socket(AF_INET6, SOCK_STREAM, 0));
    sockaddr_in6 address{};
    // The port stays zero, so bind() lets the system choose one; getsockname() reads the chosen
    // port back for the connect below.
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    socklen_t length = sizeof(address);
    if (!listener.valid() || ::bind(listener.fd(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener.fd(), 1) != 0)
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    ::getsockname(listener.fd(), reinterpret_cast<sockaddr*>(&address), &length);

    auto connection = std::make_shared<Connection>();
    std::error_code failure;
    connection->setErrorCallback([&](const std::error_code& error) { failure = error; });
    connection->connect("::1", ntohs(address.sin6_port), [] {});
    ASSERT_TRUE(pumpUntil([&] { return connection->isConnected() || failure; }));
    if (failure)
        GTEST_SKIP() << "::1 cannot be reached here: " << failure.message();

    EXPECT_EQ(connection->getIp(), 0u);
    EXPECT_THAT(g_logger.history().back().line, HasSubstr("[Error] Getting remote ip: ::1 is not an IPv4 address"));
    // There is no fixture here, so the test does its own closing, in the same order as TearDown.
    connection->close();
    Connection::poll();
    Connection::terminate();
}

TEST(ConnectionShutdownTest, TerminateWithOperationsPendingEndsCleanlyAtExit)
{
    // As at shut-down: the service stops with a read, a write and an accept-side peer still pending;
    // the handlers that hold the connection are released when the service is destroyed at exit.
    Listener listener;
    auto connection = std::make_shared<Connection>();
    connection->connect("127.0.0.1", listener.port(), [] {});
    ASSERT_TRUE(pumpUntil([&] { return connection->isConnected(); }));
    Socket peer = listener.accept();
    // Neither this read nor the write after it is polled, so both are still pending when the
    // service is terminated.
    connection->read(4, [](const uint8_t*, uint16_t) { FAIL() << "no read completes after terminate"; });
    connection->write(reinterpret_cast<const uint8_t*>("x"), 1);
    // Watches the connection without keeping it alive: after the reset, the handlers' references
    // are what hold it.
    const std::weak_ptr<Connection> held = connection;
    connection.reset();

    Connection::terminate();
    EXPECT_EQ(Connection::getPooledOutputBuffers(), 0u);
    peer.send("data");
    // The stopped service keeps its handlers, and with them the connection, until it is destroyed.
    EXPECT_FALSE(held.expired());
}
