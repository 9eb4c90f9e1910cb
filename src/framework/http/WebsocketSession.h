#pragma once

// Private to the HTTP area: Beast and Asio stay out of every header that other areas include.

#include "framework/http/HttpResult.h"
#include "framework/http/SessionLink.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <string>

/// One websocket client session on the HTTP worker's I/O service: resolve, connect, TLS for "wss",
/// the opening handshake, then whole messages in and the queued messages out until an error, a close
/// or a period without incoming messages. Callbacks: open at most once, messages while open, error at
/// most once, and close exactly once, always last.
class WebsocketSession : public std::enable_shared_from_this<WebsocketSession>
{
public:
    using Callback = std::function<void(WebsocketCallbackType, const std::string&)>;

    static constexpr std::size_t kMessageLimit = 16777216;
    /// Seconds the closing handshake may take before the socket is closed anyway.
    static constexpr int kCloseTimeout = 3;

    WebsocketSession(boost::asio::io_context& service, std::string url, std::string userAgent, int timeout,
                     HttpResultPtr result, Callback callback);

    void start();
    void send(const std::string& message);
    void close();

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
    HttpResultPtr m_result;
    int m_timeout; ///< seconds without an incoming message before the session ends
    std::string m_domain;
    int m_port = 0;
    std::shared_ptr<PlainStream> m_plain;
    std::shared_ptr<boost::asio::ssl::context> m_context; ///< before the stream, which uses it
    std::shared_ptr<TlsStream> m_tls;
    boost::beast::flat_buffer m_buffer{kMessageLimit};
    std::deque<std::string> m_queue; ///< while connected, the front one is being written
};
