/*
 * Runs a websocket client session as a chain of asynchronous steps on one I/O service: `start`
 * arms the deadline and resolves the host, then connect, the TLS handshake for "wss" and the
 * websocket handshake follow, each launched from the completion before it. Once open, a read loop
 * hands messages to the callback while a queue feeds the writes. Failures end in `on_error`, which
 * reports and then calls `close`; that ends the link, so later completions are ignored. Queue,
 * result and link are used without locks, so `send` and `close` belong on the thread that runs the
 * service.
 */
#include "framework/http/WebsocketSession.h"

#include "framework/http/SessionLink.h"
#include "framework/http/UrlPort.h"
#include "framework/util/url.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <deque>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using boost::system::error_code;

// Handlers capture `shared_from_this()`, which keeps the session alive while an operation is
// pending; a shared_ptr must therefore own it before `start` runs.
class WebsocketConnection final : public WebsocketSession, public std::enable_shared_from_this<WebsocketConnection>
{
public:
    WebsocketConnection(boost::asio::io_context& service, std::string url, std::string userAgent, int timeout,
                        HttpResultPtr result, Callback callback);

    void start() override;
    void send(const std::string& message) override;
    void close() override;

private:
    using PlainStream = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;
    using TlsStream = boost::beast::websocket::stream<boost::asio::ssl::stream<boost::asio::ip::tcp::socket>>;

    void on_resolve(const boost::system::error_code& ec, const boost::asio::ip::tcp::resolver::results_type& endpoints);
    void on_connect(const boost::system::error_code& ec);
    void on_ssl_handshake(const boost::system::error_code& ec);
    void on_handshake(const boost::system::error_code& ec);
    void on_read(const boost::system::error_code& ec, std::size_t bytes);
    void on_write(const boost::system::error_code& ec, std::size_t bytes);
    void on_timeout();
    void on_error(const std::string& error, const std::string& detail);
    void force_close();

    void postError(const std::string& error, const std::string& detail);
    void startHandshake();
    void readMessage();
    void writeFront();
    boost::asio::ip::tcp::socket& socket();

    boost::asio::io_context& m_service;
    std::string m_url;
    std::string m_agent;
    /// Resolver, deadline (the inactivity deadline, later the closing one) and the closed state:
    /// ended once `close` has run.
    SessionLink m_link;
    Callback m_callback;
    // Handed in by the caller: `connected` and `finished` are written here, `canceled` is only
    // read.
    HttpResultPtr m_result;
    int m_timeout; ///< seconds without an incoming message before the session ends
    std::string m_domain;
    int m_port = 0;
    std::shared_ptr<PlainStream> m_plain;
    std::shared_ptr<boost::asio::ssl::context> m_context; ///< before the stream, which uses it
    std::shared_ptr<TlsStream> m_tls;
    // Capped at the same size as the streams' `read_message_max`.
    boost::beast::flat_buffer m_buffer{kMessageLimit};
    // A deque, because `push_back` leaves references to its elements valid and the running write
    // points into the front string.
    std::deque<std::string> m_queue; ///< while connected, the front one is being written
};

WebsocketConnection::WebsocketConnection(asio::io_context& service, std::string url, std::string userAgent, int timeout,
                                         HttpResultPtr result, Callback callback)
    : m_service(service), m_url(std::move(url)), m_agent(std::move(userAgent)),
      m_link(service, [this](const std::string& error, const std::string& detail) { on_error(error, detail); }),
      m_callback(std::move(callback)), m_result(std::move(result)), m_timeout(timeout)
{}

void WebsocketConnection::start()
{
    const stdext::ParsedURI uri = stdext::parseURI(m_url);
    if (uri.domain.empty()) {
        // Posted, so that the callbacks run after `start` has returned.
        postError("Invalid url", m_url);
        return;
    }
    m_domain = uri.domain;
    const bool secure = uri.protocol == "wss";
    // An empty port text gives 443 for "wss" and 80 for any other protocol, while "8080" is taken
    // as it is.
    m_port = urlPortNumber(uri.port, secure ? 443 : 80);

    // One deadline spans resolving, connecting and both handshakes, and runs on until the first
    // message: with a timeout of 10 and an opening that took 4 seconds, 6 remain for that message.
    m_link.arm(m_timeout, [self = shared_from_this()] { self->on_timeout(); });

    if (secure) {
        std::string tlsError;
        m_context = SessionLink::makeTlsContext(tlsError);
        if (!m_context) {
            on_error("WSS error", tlsError);
            return;
        }
        m_tls = std::make_shared<TlsStream>(m_service, *m_context);
        if (!m_link.nameTlsPeer(m_tls->next_layer().native_handle(), m_domain, "WSS error")) {
            // `nameTlsPeer` has already gone through `on_error` and `force_close`, which reach the
            // socket through this stream, so it may be dropped only now.
            m_tls.reset();
            return;
        }
        m_tls->read_message_max(kMessageLimit);
    } else {
        m_plain = std::make_shared<PlainStream>(m_service);
        m_plain->read_message_max(kMessageLimit);
    }

    m_link.resolve(m_domain, m_port, [self = shared_from_this()](const error_code& ec, const auto& endpoints) {
        self->on_resolve(ec, endpoints);
    });
}

asio::ip::tcp::socket& WebsocketConnection::socket()
{
    // One of the two streams must exist; `force_close` checks this first because a session can end
    // before `start` has made one.
    return m_tls ? beast::get_lowest_layer(*m_tls) : beast::get_lowest_layer(*m_plain);
}

void WebsocketConnection::on_resolve(const error_code& ec, const asio::ip::tcp::resolver::results_type& endpoints)
{
    if (!m_link.proceed(ec, "resolve error"))
        return;
    SessionLink::connect(socket(), endpoints,
                         [self = shared_from_this()](const error_code& ec) { self->on_connect(ec); });
}

void WebsocketConnection::on_connect(const error_code& ec)
{
    if (!m_link.proceed(ec, "connection error"))
        return;
    if (!m_tls) {
        startHandshake();
        return;
    }
    SessionLink::startTls(m_tls->next_layer(),
                          [self = shared_from_this()](const error_code& ec) { self->on_ssl_handshake(ec); });
}

void WebsocketConnection::on_ssl_handshake(const error_code& ec)
{
    if (!m_link.proceed(ec, "WSS handshake error"))
        return;
    startHandshake();
}

void WebsocketConnection::startHandshake()
{
    const std::string target = stdext::parseURI(m_url).query;
    auto handler = [self = shared_from_this()](const error_code& ec) { self->on_handshake(ec); };
    if (m_tls)
        m_tls->async_handshake(m_domain, target, std::move(handler));
    else
        m_plain->async_handshake(m_domain, target, std::move(handler));
}

void WebsocketConnection::on_handshake(const error_code& ec)
{
    if (!m_link.proceed(ec, "handshake error"))
        return;

    m_result->connected = true;
    m_callback(WebsocketCallbackType::Open, "");
    readMessage();
    if (!m_queue.empty())
        writeFront();
}

void WebsocketConnection::send(const std::string& message)
{
    if (m_link.ended())
        return;
    // Worked out before the push, which makes the queue non-empty. Of two sends in a row on an
    // idle open session, the first starts a write and the second waits for `on_write`. Before the
    // opening, messages just collect.
    const bool idle = m_result->connected && m_queue.empty();
    m_queue.push_back(message);
    if (idle)
        writeFront();
}

void WebsocketConnection::readMessage()
{
    auto handler = [self = shared_from_this()](const error_code& ec, std::size_t bytes) { self->on_read(ec, bytes); };
    if (m_tls)
        m_tls->async_read(m_buffer, std::move(handler));
    else
        m_plain->async_read(m_buffer, std::move(handler));
}

void WebsocketConnection::on_read(const error_code& ec, std::size_t)
{
    if (m_link.ended())
        return;
    // Checked ahead of `ec`, so a cancelled session reports "canceled" even when the read itself
    // failed. The flag is noticed when a read completes, not at the moment it is set.
    if (m_result->canceled) {
        on_error("canceled", ec.message());
        return;
    }
    if (!m_link.proceed(ec, "read error"))
        return;

    // Incoming messages alone move the deadline: with a timeout of 30, one arriving at second 20
    // moves it to second 50.
    m_link.arm(m_timeout, [self = shared_from_this()] { self->on_timeout(); });
    m_callback(WebsocketCallbackType::Message, beast::buffers_to_string(m_buffer.data()));
    // The next read appends to the buffer, so without this the following message would arrive with
    // this one in front of it.
    m_buffer.consume(m_buffer.size());
    readMessage();
}

void WebsocketConnection::writeFront()
{
    auto handler = [self = shared_from_this()](const error_code& ec, std::size_t bytes) { self->on_write(ec, bytes); };
    // Refers to the queued string without copying it, so the front element must stay in place
    // until `on_write`.
    const auto buffer = asio::buffer(m_queue.front());
    if (m_tls) {
        m_tls->text(true);
        m_tls->async_write(buffer, std::move(handler));
    } else {
        m_plain->text(true);
        m_plain->async_write(buffer, std::move(handler));
    }
}

void WebsocketConnection::on_write(const error_code& ec, std::size_t)
{
    if (!m_link.proceed(ec, "send error"))
        return;
    m_queue.pop_front();
    if (!m_queue.empty())
        writeFront();
}

void WebsocketConnection::on_timeout()
{
    if (!m_link.ended())
        on_error("timeout", "");
}

void WebsocketConnection::on_error(const std::string& error, const std::string& detail)
{
    // The first error wins: later ones skip the report but still reach `close`. An error after the
    // end marks the result finished without a callback, which keeps Close the last one. With a
    // detail the text reads "read error (detail)", without one just "timeout".
    if (!m_result->finished) {
        m_result->finished = true;
        if (!m_link.ended())
            m_callback(WebsocketCallbackType::Error, detail.empty() ? error : error + " (" + detail + ")");
    }
    close();
}

void WebsocketConnection::close()
{
    // Remembered before it is cleared, since it decides below between a closing handshake and
    // dropping the socket.
    const bool wasConnected = m_result->connected;
    m_result->connected = false;
    if (m_link.ended())
        return;
    // Ended before the callback runs, so a `send` or `close` made from inside it returns at once.
    m_link.end();
    m_callback(WebsocketCallbackType::Close, "");

    // Without a completed opening handshake there is no websocket to close politely, so resolver,
    // timer and socket are stopped directly.
    if (!wasConnected) {
        force_close();
        return;
    }

    // Replaces the inactivity wait. Whichever comes first, the peer's answer or this deadline,
    // closes the socket; a second `force_close` does no harm, as it cancels and closes again and
    // ignores the error.
    m_link.arm(kCloseTimeout, [self = shared_from_this()] { self->force_close(); });
    auto closed = [self = shared_from_this()](const error_code&) { self->force_close(); };
    if (m_tls)
        m_tls->async_close(websocket::close_code::normal, std::move(closed));
    else
        m_plain->async_close(websocket::close_code::normal, std::move(closed));
}

void WebsocketConnection::force_close()
{
    m_link.cancel();
    if (m_tls || m_plain) {
        error_code ignored;
        socket().close(ignored);
    }
}

void WebsocketConnection::postError(const std::string& error, const std::string& detail)
{
    asio::post(m_service, [self = shared_from_this(), error, detail] { self->on_error(error, detail); });
}

std::shared_ptr<WebsocketSession> WebsocketSession::create(boost::asio::io_context& service, std::string url,
                                                           std::string userAgent, int timeout, HttpResultPtr result,
                                                           Callback callback)
{
    return std::make_shared<WebsocketConnection>(service, std::move(url), std::move(userAgent), timeout,
                                                 std::move(result), std::move(callback));
}
