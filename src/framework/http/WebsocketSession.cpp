#include "framework/http/WebsocketSession.h"

#include "framework/http/TlsClient.h"
#include "framework/http/UrlPort.h"
#include "framework/util/url.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using boost::system::error_code;

WebsocketSession::WebsocketSession(asio::io_context& service, std::string url, std::string userAgent, int timeout,
                                   HttpResultPtr result, Callback callback)
    : m_service(service), m_url(std::move(url)), m_agent(std::move(userAgent)), m_resolver(service),
      m_callback(std::move(callback)), m_result(std::move(result)), m_timer(service), m_timeout(timeout)
{}

void WebsocketSession::start()
{
    const stdext::ParsedURI uri = stdext::parseURI(m_url);
    if (uri.domain.empty()) {
        postError("Invalid url", m_url);
        return;
    }
    m_domain = uri.domain;
    const bool secure = uri.protocol == "wss";
    m_port = urlPortNumber(uri.port, secure ? 443 : 80);
    m_closed = false;

    armTimer(m_timeout);

    if (secure) {
        std::string tlsError;
        try {
            m_context = makeTlsClientContext();
            m_tls = std::make_shared<TlsStream>(m_service, *m_context);
        } catch (const std::exception& e) {
            tlsError = e.what();
        }
        if (m_tls && !setTlsPeerName(m_tls->next_layer().native_handle(), m_domain, tlsError))
            m_tls.reset();
        if (!m_tls) {
            on_error("WSS error", tlsError);
            return;
        }
        m_tls->read_message_max(kMessageLimit);
    } else {
        m_plain = std::make_shared<PlainStream>(m_service);
        m_plain->read_message_max(kMessageLimit);
    }

    m_resolver.async_resolve(
        m_domain, std::to_string(m_port),
        [self = shared_from_this()](const error_code& ec, const auto& endpoints) { self->on_resolve(ec, endpoints); });
}

asio::ip::tcp::socket& WebsocketSession::socket()
{
    return m_tls ? beast::get_lowest_layer(*m_tls) : beast::get_lowest_layer(*m_plain);
}

void WebsocketSession::on_resolve(const error_code& ec, const asio::ip::tcp::resolver::results_type& endpoints)
{
    if (ec) {
        on_error("resolve error", ec.message());
        return;
    }
    if (m_closed)
        return;
    // Only the first address is tried.
    socket().async_connect(endpoints.begin()->endpoint(),
                           [self = shared_from_this()](const error_code& ec) { self->on_connect(ec); });
}

void WebsocketSession::on_connect(const error_code& ec)
{
    if (ec) {
        on_error("connection error", ec.message());
        return;
    }
    if (m_closed)
        return;
    if (!m_tls) {
        startHandshake();
        return;
    }
    m_tls->next_layer().async_handshake(
        asio::ssl::stream_base::client,
        [self = shared_from_this()](const error_code& ec) { self->on_ssl_handshake(ec); });
}

void WebsocketSession::on_ssl_handshake(const error_code& ec)
{
    if (ec) {
        on_error("WSS handshake error", ec.message());
        return;
    }
    if (m_closed)
        return;
    startHandshake();
}

void WebsocketSession::startHandshake()
{
    const std::string target = stdext::parseURI(m_url).query;
    auto handler = [self = shared_from_this()](const error_code& ec) { self->on_handshake(ec); };
    if (m_tls)
        m_tls->async_handshake(m_domain, target, std::move(handler));
    else
        m_plain->async_handshake(m_domain, target, std::move(handler));
}

void WebsocketSession::on_handshake(const error_code& ec)
{
    if (ec) {
        on_error("handshake error", ec.message());
        return;
    }
    if (m_closed)
        return;

    m_result->connected = true;
    m_callback(WebsocketCallbackType::Open, "");
    readMessage();
    if (!m_queue.empty())
        writeFront();
}

void WebsocketSession::send(const std::string& message)
{
    if (m_closed)
        return;
    const bool idle = m_result->connected && m_queue.empty();
    m_queue.push_back(message);
    if (idle)
        writeFront();
}

void WebsocketSession::readMessage()
{
    auto handler = [self = shared_from_this()](const error_code& ec, std::size_t bytes) { self->on_read(ec, bytes); };
    if (m_tls)
        m_tls->async_read(m_buffer, std::move(handler));
    else
        m_plain->async_read(m_buffer, std::move(handler));
}

void WebsocketSession::on_read(const error_code& ec, std::size_t)
{
    if (m_result->canceled) {
        on_error("canceled", ec.message());
        return;
    }
    if (ec) {
        on_error("read error", ec.message());
        return;
    }
    if (m_closed)
        return;

    armTimer(m_timeout);
    m_callback(WebsocketCallbackType::Message, beast::buffers_to_string(m_buffer.data()));
    m_buffer.consume(m_buffer.size());
    readMessage();
}

void WebsocketSession::writeFront()
{
    auto handler = [self = shared_from_this()](const error_code& ec, std::size_t bytes) { self->on_write(ec, bytes); };
    const auto buffer = asio::buffer(m_queue.front());
    if (m_tls) {
        m_tls->text(true);
        m_tls->async_write(buffer, std::move(handler));
    } else {
        m_plain->text(true);
        m_plain->async_write(buffer, std::move(handler));
    }
}

void WebsocketSession::on_write(const error_code& ec, std::size_t)
{
    if (ec) {
        on_error("send error", ec.message());
        return;
    }
    m_queue.pop_front();
    if (!m_closed && !m_queue.empty())
        writeFront();
}

void WebsocketSession::armTimer(int seconds)
{
    m_timer.expires_after(std::chrono::seconds(seconds));
    m_timer.async_wait([self = shared_from_this()](const error_code& ec) { self->on_timeout(ec); });
}

void WebsocketSession::on_timeout(const error_code& ec)
{
    // A wait that was cancelled, or whose deadline was moved after it had already fired, is no timeout.
    if (ec == asio::error::operation_aborted || m_closed || m_timer.expiry() > asio::steady_timer::clock_type::now())
        return;
    on_error("timeout", "");
}

void WebsocketSession::on_error(const std::string& error, const std::string& detail)
{
    if (!m_result->finished) {
        m_result->finished = true;
        if (!m_closed)
            m_callback(WebsocketCallbackType::Error, detail.empty() ? error : error + " (" + detail + ")");
    }
    close();
}

void WebsocketSession::close()
{
    const bool wasConnected = m_result->connected;
    m_result->connected = false;
    if (m_closed)
        return;
    m_closed = true;
    m_callback(WebsocketCallbackType::Close, "");

    if (!wasConnected) {
        force_close();
        return;
    }

    m_timer.expires_after(std::chrono::seconds(kCloseTimeout));
    m_timer.async_wait([self = shared_from_this()](const error_code& ec) {
        if (ec != asio::error::operation_aborted)
            self->force_close();
    });
    auto closed = [self = shared_from_this()](const error_code&) { self->force_close(); };
    if (m_tls)
        m_tls->async_close(websocket::close_code::normal, std::move(closed));
    else
        m_plain->async_close(websocket::close_code::normal, std::move(closed));
}

void WebsocketSession::force_close()
{
    m_timer.cancel();
    m_resolver.cancel();
    if (m_tls || m_plain) {
        error_code ignored;
        socket().close(ignored);
    }
}

void WebsocketSession::postError(const std::string& error, const std::string& detail)
{
    asio::post(m_service, [self = shared_from_this(), error, detail] { self->on_error(error, detail); });
}
