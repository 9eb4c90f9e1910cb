#pragma once

// Private to the HTTP area: Asio stays out of every header that other areas include.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream_base.hpp>
#include <boost/asio/steady_timer.hpp>

#include <functional>
#include <memory>
#include <string>

struct ssl_st;

/// The way in and the deadline that the HTTP and the websocket sessions share: resolving the host,
/// connecting to each resolved address in turn until one accepts, the TLS client set-up, and the
/// inactivity deadline. Every completion of a session starts with `proceed`, so that all of them
/// weigh an ended session and a failure in the same order: whatever completes after the end is
/// ignored, and only then does a failure end the session through its error path.
class SessionLink
{
public:
    /// The owning session's error path (its `on_error`), with an error text and a detail.
    using Failure = std::function<void(const std::string& error, const std::string& detail)>;
    using Completion = std::function<void(const boost::system::error_code&)>;
    using Endpoints = boost::asio::ip::tcp::resolver::results_type;

    SessionLink(boost::asio::io_context& service, Failure fail);

    /// False when the session has ended, or when `ec` failed: the failure then goes to the error
    /// path with `text` and the error's message.
    bool proceed(const boost::system::error_code& ec, const std::string& text) const;
    /// From now on every completion is ignored. Pending operations are left to the caller to stop.
    void end() { m_ended = true; }
    bool ended() const { return m_ended; }

    void resolve(const std::string& domain, int port,
                 std::function<void(const boost::system::error_code&, const Endpoints&)> done);
    /// Connects to each address in turn until one accepts; on failure `done` gets the last error.
    static void connect(boost::asio::ip::tcp::socket& socket, const Endpoints& endpoints, Completion done);

    /// The TLS client context, or null with the reason in `error`.
    static std::shared_ptr<boost::asio::ssl::context> makeTlsContext(std::string& error);
    /// Names the peer that the handshake must verify; on refusal the error path gets `errorText`
    /// with the TLS library's message, and the answer is false.
    bool nameTlsPeer(ssl_st* ssl, const std::string& domain, const std::string& errorText) const;
    template <typename TlsStream> static void startTls(TlsStream& stream, Completion done)
    {
        stream.async_handshake(boost::asio::ssl::stream_base::client, std::move(done));
    }

    /// (Re)sets the deadline: `expired` runs only when `seconds` pass without another `arm` or a
    /// cancel, never for a wait that was cancelled or moved after it had fired.
    void arm(int seconds, std::function<void()> expired);
    void cancelTimer();
    /// Stops the deadline and a resolution still in flight.
    void cancel();

private:
    boost::asio::ip::tcp::resolver m_resolver;
    boost::asio::steady_timer m_timer;
    Failure m_fail;
    bool m_ended = false;
};
