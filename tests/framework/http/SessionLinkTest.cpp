/*
 * Checks SessionLink in two ways: its static connect runs over lists of loopback addresses, and
 * one link object is driven directly through proceed, end, arm and cancel. Completions run only
 * while a test runs the shared io_context, so a test can queue several steps before any handler
 * fires. Errors the link reports collect in `failures` as "error (detail)".
 */
#include "framework/http/SessionLink.h"

#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

/// A loopback port that nothing listens on: bound once, then let go.
tcp::endpoint deadEndpoint(asio::io_context& service)
{
    // Port 0 lets the system pick a free port, so its number must be read before the close.
    tcp::acceptor probe(service, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    const tcp::endpoint endpoint = probe.local_endpoint();
    probe.close();
    return endpoint;
}

class SessionLinkTest : public testing::Test
{
protected:
    /// Connects a fresh socket over `endpoints` and runs the service until the attempt ends.
    error_code connectOver(const std::vector<tcp::endpoint>& endpoints)
    {
        // Replaces any socket left from an earlier call, so each attempt starts unopened.
        socket.emplace(service);
        std::optional<error_code> outcome;
        SessionLink::connect(*socket,
                             SessionLink::Endpoints::create(endpoints.begin(), endpoints.end(), "host", "service"),
                             [&](const error_code& ec) { outcome = ec; });
        // A run that ends for lack of work leaves the context stopped; without the restart a
        // second call would return at once.
        service.restart();
        service.run_for(std::chrono::seconds(10));
        EXPECT_TRUE(outcome.has_value());
        return outcome.value_or(asio::error::timed_out);
    }

    // Declared first because the members below are built on it and must be destroyed before it.
    asio::io_context service;
    tcp::acceptor listener{service, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    std::optional<tcp::socket> socket;
    std::vector<std::string> failures;
    SessionLink link{service, [this](const std::string& error, const std::string& detail) {
                         failures.push_back(error + " (" + detail + ")");
                     }};
};

TEST_F(SessionLinkTest, ConnectTriesEachAddressInTurnUntilOneAccepts)
{
    const tcp::endpoint dead = deadEndpoint(service);
    const tcp::endpoint live = listener.local_endpoint();

    EXPECT_FALSE(connectOver({dead, live}));
    EXPECT_EQ(socket->remote_endpoint(), live);

    // None accepts: the last address's error is the one reported.
    EXPECT_EQ(connectOver({dead, deadEndpoint(service)}), asio::error::connection_refused);
}

TEST_F(SessionLinkTest, AnEndedSessionIgnoresFailuresBeforeLookingAtThem)
{
    const error_code refused = asio::error::connection_refused;
    EXPECT_TRUE(link.proceed({}, "connection error"));
    EXPECT_FALSE(link.proceed(refused, "connection error"));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "connection error (" + refused.message() + ")");

    // From here even a success code yields false, so a late completion cannot carry the session
    // on.
    link.end();
    EXPECT_FALSE(link.proceed({}, "read error"));
    EXPECT_FALSE(link.proceed(refused, "read error"));
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(SessionLinkTest, TheDeadlineExpiresOnlyWhenItPasses)
{
    int expired = 0;
    link.arm(0, [&] { ++expired; });
    link.arm(0, [&] { ++expired; }); // moves the deadline: the first wait is no expiry
    service.run_for(std::chrono::seconds(5));
    EXPECT_EQ(expired, 1);

    link.arm(0, [&] { ++expired; });
    link.cancel();
    // Without this the run would return immediately and the cancelled wait would go untested.
    service.restart();
    service.run_for(std::chrono::seconds(5));
    EXPECT_EQ(expired, 1);
}

} // namespace
