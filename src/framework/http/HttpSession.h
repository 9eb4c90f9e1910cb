#pragma once

// Private to the HTTP area: Beast and Asio stay out of every header that other areas include.

#include "framework/http/HttpResult.h"
#include "framework/http/SessionLink.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/dynamic_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <functional>
#include <memory>
#include <string>

/// One HTTP/1.1 exchange on the HTTP worker's I/O service: resolve, connect, TLS for https, one GET
/// or POST, the response header, a redirect handed to a new session, then the body in pieces with
/// progress reports. The completion callback sees every progress report and, once per result, the end.
/// Every pending operation holds the session, so it lives until the last one has completed.
class HttpSession : public std::enable_shared_from_this<HttpSession>
{
public:
    using CompletionCallback = std::function<void(const HttpResultPtr&)>;

    static constexpr int kMaxRedirects = 10;
    static constexpr std::size_t kBodyLimit = 536870912;
    static constexpr std::size_t kHeaderLimit = 4194304;

    HttpSession(boost::asio::io_context& service, std::string url, std::string userAgent, int timeout, bool isJson,
                HttpResultPtr result, CompletionCallback callback);

    void start();
    /// Ends the exchange; the first failure of a result wins, later ones change and report nothing.
    void on_error(const std::string& error, const std::string& detail);

private:
    using TlsStream = boost::asio::ssl::stream<boost::asio::ip::tcp::socket&>;
    using ResponseParser = boost::beast::http::response_parser<boost::beast::http::dynamic_body>;

    void on_resolve(const boost::system::error_code& ec, const boost::asio::ip::tcp::resolver::results_type& endpoints);
    void on_connect(const boost::system::error_code& ec);
    void on_ssl_handshake(const boost::system::error_code& ec);
    void on_write(const boost::system::error_code& ec, std::size_t bytes);
    void on_read_header(const boost::system::error_code& ec, std::size_t bytes);
    void on_read(const boost::system::error_code& ec, std::size_t bytes);
    void on_timeout();
    void close();

    void postError(const std::string& error, const std::string& detail);
    void armTimer();
    void writeRequest();
    void readSome();

    boost::asio::io_context& m_service;
    std::string m_url;
    std::string m_agent;
    int m_port = 0;
    boost::asio::ip::tcp::socket m_socket;
    /// Resolver, deadline and the end of the session: handlers still pending after the end (error,
    /// success or redirect) stop at once instead of carrying an exchange whose result is settled.
    SessionLink m_link;
    CompletionCallback m_callback;
    HttpResultPtr m_result;
    int m_timeout; ///< seconds of the inactivity deadline
    bool m_isJson;
    std::string m_domain;
    std::shared_ptr<boost::asio::ssl::context> m_context; ///< before the stream, which uses it
    std::shared_ptr<TlsStream> m_ssl;
    boost::beast::flat_buffer m_buffer{kBodyLimit};
    boost::beast::http::request<boost::beast::http::string_body> m_request;
    ResponseParser m_response;
};
