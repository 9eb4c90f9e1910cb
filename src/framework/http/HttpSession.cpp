/*
 * Performs one HTTP or HTTPS exchange as a chain of asynchronous steps: resolve, connect, TLS
 * handshake for https, send the request, read the header, then read the body in portions. Each
 * step's handler starts the next one and holds a shared pointer to the exchange, which is what
 * keeps it alive. Progress and the final outcome are written to the shared HttpResult and
 * announced through the completion callback. A redirect hands that same result and callback to a
 * new exchange. Success and redirect leave through close, failures through on_error.
 */
#include "framework/http/HttpSession.h"

#include "framework/http/SessionLink.h"
#include "framework/http/UrlPort.h"
#include "framework/util/url.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/dynamic_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <charconv>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using boost::system::error_code;

namespace {

/// A Content-Length read as its leading decimal number; 0 when it starts with no digit.
int parseContentLength(std::string_view text)
{
    int size = 0;
    // "120" and "120abc" give 120. "abc", "-5" and a number too large for an int, such as
    // "99999999999", give 0, which on_read takes as unknown length.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
    return ec == std::errc() && size > 0 ? size : 0;
}

} // namespace

// Must be owned by a shared_ptr before start is called, because start and the later steps use
// shared_from_this.
class HttpExchange final : public HttpSession, public std::enable_shared_from_this<HttpExchange>
{
public:
    HttpExchange(boost::asio::io_context& service, std::string url, std::string userAgent, int timeout, bool isJson,
                 HttpResultPtr result, CompletionCallback callback);

    void start() override;
    /// Ends the exchange; the first failure of a result wins, later ones change and report nothing.
    void on_error(const std::string& error, const std::string& detail) override;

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
    // Declared before the TLS stream, which holds only a reference to it and so has to be
    // destroyed first.
    boost::asio::ip::tcp::socket m_socket;
    /// Resolver, deadline and the end of the session: handlers still pending after the end (error,
    /// success or redirect) stop at once instead of carrying an exchange whose result is settled.
    SessionLink m_link;
    CompletionCallback m_callback;
    // Shared with the service's table, with queued events and, after a redirect, with the next
    // exchange.
    HttpResultPtr m_result;
    int m_timeout; ///< seconds of the inactivity deadline
    bool m_isJson;
    std::string m_domain;
    std::shared_ptr<boost::asio::ssl::context> m_context; ///< before the stream, which uses it
    // Null for plain http. Each write and read tests it to choose between the TLS stream and the
    // bare socket.
    std::shared_ptr<TlsStream> m_ssl;
    // Bytes that arrive together with the header but belong to the body wait here for the next
    // read, so header and body must be read through the same buffer.
    boost::beast::flat_buffer m_buffer{kBodyLimit};
    // A member and not a local, because the asynchronous write refers to it until it completes.
    boost::beast::http::request<boost::beast::http::string_body> m_request;
    ResponseParser m_response;
};

// The link's error handler captures plain this: shared_from_this does not work in a constructor,
// and a shared pointer stored in the object's own member would keep it alive for good.
HttpExchange::HttpExchange(asio::io_context& service, std::string url, std::string userAgent, int timeout, bool isJson,
                           HttpResultPtr result, CompletionCallback callback)
    : m_service(service), m_url(std::move(url)), m_agent(std::move(userAgent)), m_socket(service),
      m_link(service, [this](const std::string& error, const std::string& detail) { on_error(error, detail); }),
      m_callback(std::move(callback)), m_result(std::move(result)), m_timeout(timeout), m_isJson(isJson)
{}

void HttpExchange::start()
{
    // The count lives in the shared result, so it covers the whole chain. If the limit were 3, the
    // third Location header would bring the count to 3 and the exchange it starts would fail here.
    if (m_result->redirects >= kMaxRedirects) {
        postError("Too many redirects", "");
        return;
    }

    const stdext::ParsedURI uri = stdext::parseURI(m_url);
    if (uri.domain.empty()) {
        postError("Invalid url", m_url);
        return;
    }
    m_domain = uri.domain;
    const bool secure = uri.protocol == "https";
    m_port = urlPortNumber(uri.port, secure ? 443 : 80);
    if (secure) {
        std::string tlsError;
        m_context = SessionLink::makeTlsContext(tlsError);
        if (!m_context) {
            postError("HTTPS error", tlsError);
            return;
        }
    }

    // Resolving, connecting, the handshake, sending and the response header all share this one
    // deadline, since the timer is set again only after a portion of the body. With a timeout of
    // 5, the header must be in within 5 seconds of this point.
    armTimer();

    m_request.version(11);
    m_request.method(http::verb::get);
    m_request.target(uri.query);
    // Each exchange uses its own connection, so the server is asked to close it after the
    // response.
    m_request.set(http::field::connection, "close");
    m_request.set(http::field::host, m_domain);
    m_request.set(http::field::user_agent, m_agent);
    // The presence of post data alone decides the method, which also holds for an exchange started
    // by a redirect.
    if (!m_result->postData.empty()) {
        m_request.method(http::verb::post);
        m_request.body() = m_result->postData;
        m_request.content_length(m_request.body().size());
        if (m_isJson)
            m_request.set(http::field::content_type, "application/json");
    }

    // Points cancel at this exchange, replacing the one before a redirect. The reference is weak
    // because the exchange already owns the result, and two strong ones would never be freed.
    m_result->session = weak_from_this();
    m_link.resolve(m_domain, m_port, [self = shared_from_this()](const error_code& ec, const auto& endpoints) {
        self->on_resolve(ec, endpoints);
    });
}

void HttpExchange::on_resolve(const error_code& ec, const asio::ip::tcp::resolver::results_type& endpoints)
{
    if (!m_link.proceed(ec, "resolve error"))
        return;
    SessionLink::connect(m_socket, endpoints,
                         [self = shared_from_this()](const error_code& ec) { self->on_connect(ec); });
}

void HttpExchange::on_connect(const error_code& ec)
{
    if (!m_link.proceed(ec, "connection error"))
        return;
    // The context exists only when start found an https address, so here it serves as the mark for
    // TLS.
    if (!m_context) {
        writeRequest();
        return;
    }

    m_ssl = std::make_shared<TlsStream>(m_socket, *m_context);
    // The peer's name has to be set on the TLS handle before the handshake begins, since the
    // handshake makes use of it.
    if (!m_link.nameTlsPeer(m_ssl->native_handle(), m_domain, "HTTPS error"))
        return;
    SessionLink::startTls(*m_ssl, [self = shared_from_this()](const error_code& ec) { self->on_ssl_handshake(ec); });
}

void HttpExchange::on_ssl_handshake(const error_code& ec)
{
    if (!m_link.proceed(ec, "HTTPS handshake error"))
        return;
    writeRequest();
}

// Reached from on_connect for plain http and from on_ssl_handshake for https.
void HttpExchange::writeRequest()
{
    auto handler = [self = shared_from_this()](const error_code& ec, std::size_t bytes) { self->on_write(ec, bytes); };
    if (m_ssl)
        http::async_write(*m_ssl, m_request, std::move(handler));
    else
        http::async_write(m_socket, m_request, std::move(handler));
}

void HttpExchange::on_write(const error_code& ec, std::size_t)
{
    if (!m_link.proceed(ec, "request sending error"))
        return;
    // Http::terminate sets this flag without calling on_error, so the steps check it themselves.
    if (m_result->canceled) {
        on_error("canceled", "");
        return;
    }

    // The limits must be in place before the first read, because the parser applies them while it
    // reads.
    m_response.body_limit(kBodyLimit);
    m_response.header_limit(kHeaderLimit);
    auto handler = [self = shared_from_this()](const error_code& ec, std::size_t bytes) {
        self->on_read_header(ec, bytes);
    };
    if (m_ssl)
        http::async_read_header(*m_ssl, m_buffer, m_response, std::move(handler));
    else
        http::async_read_header(m_socket, m_buffer, m_response, std::move(handler));
}

void HttpExchange::on_read_header(const error_code& ec, std::size_t)
{
    if (!m_link.proceed(ec, "read header error"))
        return;
    if (m_result->canceled) {
        on_error("canceled", ec.message());
        return;
    }

    const auto& header = m_response.get();
    m_result->status = static_cast<int>(header.result_int());
    const auto contentLength = header[http::field::content_length];
    m_result->size = parseContentLength(std::string_view(contentLength.data(), contentLength.size()));

    const auto location = header[http::field::location];
    if (!location.empty()) {
        // Any status with a Location is a redirect; the next session shares the result, so a POST
        // is sent again with its body.
        ++m_result->redirects;
        // The callback is copied and not moved, and the result is shared, so the script sees one
        // operation under its first id however many redirects follow.
        auto next = std::make_shared<HttpExchange>(m_service, std::string(location), m_agent, m_timeout, m_isJson,
                                                   m_result, m_callback);
        next->start();
        // Ends this exchange without a report. Calling on_error instead would mark the shared
        // result as finished and silence the exchange just started.
        close();
        return;
    }

    if (m_result->status < 200 || m_result->status > 299) {
        on_error("Invalid http status code", std::to_string(m_result->status));
        return;
    }

    // A response that is complete with its header, such as one with Content-Length 0, goes
    // straight to the finishing branch of on_read.
    if (m_response.is_done())
        on_read({}, 0);
    else
        readSome();
}

// Reads one portion and not the whole body, so that on_read can report progress and renew the
// deadline in between.
void HttpExchange::readSome()
{
    auto handler = [self = shared_from_this()](const error_code& ec, std::size_t bytes) { self->on_read(ec, bytes); };
    if (m_ssl)
        http::async_read_some(*m_ssl, m_buffer, m_response, std::move(handler));
    else
        http::async_read_some(m_socket, m_buffer, m_response, std::move(handler));
}

void HttpExchange::on_read(const error_code& ec, std::size_t)
{
    // Tests the end of the session directly and leaves the error code for later, because
    // end_of_stream is a normal way for a body to end.
    if (m_link.ended())
        return;
    if (m_result->canceled) {
        on_error("canceled", ec.message());
        return;
    }
    if (ec && ec != http::error::end_of_stream) {
        on_error("read error", ec.message());
        return;
    }

    const auto& body = m_response.get().body();
    if (ec == http::error::end_of_stream || m_response.is_done()) {
        // Guards the one final report: a result that is already settled keeps its content and is
        // not announced again.
        if (!m_result->finished) {
            m_result->finished = true;
            m_result->progress = 100;
            m_result->response.clear();
            m_result->response.reserve(body.size());
            // The dynamic body may lie in several separate buffers, so it is joined piece by piece
            // into one vector.
            for (const auto buffer : body.data()) {
                const auto* bytes = static_cast<const uint8_t*>(buffer.data());
                m_result->response.insert(m_result->response.end(), bytes, bytes + buffer.size());
            }
            m_callback(m_result);
        }
        close();
        return;
    }

    // Without a usable Content-Length there is no percentage, and the script hears nothing until
    // the end.
    if (m_result->size > 0) {
        // With 500 of 2000 bytes received this gives 500 * 100 / 2000 = 25. The product is taken
        // in 64 bits because an int would overflow above roughly 21 MB, and the cap holds the
        // value at 100 if the body exceeds the stated length.
        const int percent = static_cast<int>(std::min<int64_t>(100, int64_t(body.size()) * 100 / m_result->size));
        // Reports only a changed whole percent: going from 2000 to 2005 bytes of 8000 stays at 25
        // and raises no event.
        if (!m_result->finished && percent != m_result->progress) {
            m_result->progress = percent;
            m_callback(m_result);
        }
    }
    // Each portion renews the deadline, so a long download may take any time as long as data keeps
    // coming.
    armTimer();
    readSome();
}

void HttpExchange::armTimer()
{
    m_link.arm(m_timeout, [self = shared_from_this()] { self->on_timeout(); });
}

void HttpExchange::on_timeout()
{
    if (!m_link.ended())
        on_error("timeout", "");
}

void HttpExchange::close()
{
    // The end is marked before anything is cancelled, so a handler woken by the cancelling finds
    // the session over and does nothing.
    m_link.end();
    m_link.cancel();
    if (!m_ssl) {
        error_code ignored;
        m_socket.close(ignored);
        return;
    }

    // A peer that never answers the close_notify must not keep the connection open for good.
    m_link.arm(m_timeout, [self = shared_from_this()] {
        error_code ignored;
        self->m_socket.close(ignored);
    });
    // The outcome of the shutdown does not matter, since the result is settled by now. Whichever
    // comes first, this handler or the deadline, closes the socket.
    m_ssl->async_shutdown([self = shared_from_this()](const error_code&) {
        error_code ignored;
        self->m_link.cancelTimer();
        self->m_socket.close(ignored);
    });
}

void HttpExchange::on_error(const std::string& error, const std::string& detail)
{
    // Marked first for the same reason as in close. The socket is then closed at once, with no TLS
    // shutdown, and the pending operations complete with an error that their handlers pass over.
    m_link.end();
    error_code ignored;
    m_socket.close(ignored);
    m_link.cancel();
    if (m_result->finished)
        return;

    // Set before the callback, which reads it to tell the final report from a progress report.
    m_result->finished = true;
    // "read error" with the detail "reset" becomes "read error (reset)"; an empty detail leaves
    // the bare text, as with "timeout".
    m_result->error = detail.empty() ? error : error + " (" + detail + ")";
    m_callback(m_result);
}

void HttpExchange::postError(const std::string& error, const std::string& detail)
{
    // Posted so that a failure found inside start is reported only after start has returned. The
    // captured self keeps the exchange alive until then, as no other handler holds it yet.
    asio::post(m_service, [self = shared_from_this(), error, detail] { self->on_error(error, detail); });
}

std::shared_ptr<HttpSession> HttpSession::create(boost::asio::io_context& service, std::string url,
                                                 std::string userAgent, int timeout, bool isJson, HttpResultPtr result,
                                                 CompletionCallback callback)
{
    // The exchange comes back idle. The caller has to hold the pointer until start has been
    // called; from then on the pending handlers keep it alive.
    return std::make_shared<HttpExchange>(service, std::move(url), std::move(userAgent), timeout, isJson,
                                          std::move(result), std::move(callback));
}
