/*
 * Runs real HTTP and websocket servers on background threads for tests to connect to. Both server
 * classes are thin shells over `LoopbackServerCore`: they store a plain and a TLS callback in it,
 * start it, and from then on only query it. The accept thread gives each connection its own
 * thread, which does the TLS handshake if there is an identity and then runs `serveHttp` or
 * `serveWebsocket`. Requests and messages are logged under the core's mutex, and the getters
 * return copies taken under the same mutex.
 */
#include "support/LoopbackServers.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <condition_variable>
#include <mutex>
#include <sys/socket.h>
#include <thread>

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using asio::ip::tcp;
using boost::system::error_code;

using TlsStream = ssl::stream<tcp::socket&>;

/// Accepting, one thread per connection, TLS, and stopping: what both servers share.
struct LoopbackServerCore
{
    asio::io_context io;
    tcp::acceptor acceptor{io};
    // Empty means plain connections. Its presence also decides the callback used in `serve` and
    // the scheme built in `url`.
    std::optional<ssl::context> tls;
    std::string address;
    std::function<void(tcp::socket&)> servePlain;
    std::function<void(TlsStream&)> serveTls;

    std::thread acceptThread;
    // Guards `stopping`, `requests`, `received` and `sockets`, and `connections` for as long as
    // the accept thread can add to it. The callbacks are not covered and must not change after
    // `start()`.
    mutable std::mutex mutex;
    std::condition_variable stopSignal;
    bool stopping = false;
    std::vector<std::shared_ptr<tcp::socket>> sockets; ///< kept open until the end, so no fd is reused
    std::vector<std::thread> connections;
    std::vector<LoopbackHttpServer::Request> requests;
    std::vector<std::string> received;

    LoopbackServerCore(const std::optional<TlsIdentity>& identity, const std::string& bindAddress)
        : address(bindAddress)
    {
        if (identity) {
            tls.emplace(ssl::context::tls_server);
            tls->use_certificate_chain_file(identity->certificateFile);
            tls->use_private_key_file(identity->keyFile, ssl::context::pem);
        }
        // `make_address` accepts only a numeric address and throws on a name;
        // `firstResolvedAddress` turns a name into one.
        const tcp::endpoint endpoint(asio::ip::make_address(bindAddress), 0);
        acceptor.open(endpoint.protocol());
        acceptor.set_option(tcp::acceptor::reuse_address(true));
        acceptor.bind(endpoint);
        // Listening starts here, not in `start()`, so the port is known and a client can already
        // queue up before the accept thread exists.
        acceptor.listen();
    }

    void start()
    {
        acceptThread = std::thread([this] { acceptLoop(); });
    }

    void acceptLoop()
    {
        for (;;) {
            auto socket = std::make_shared<tcp::socket>(io);
            error_code ec;
            acceptor.accept(*socket, ec);
            std::lock_guard lock(mutex);
            // Checked under the mutex that the destructor sets `stopping` under. A connection
            // accepted during a stop is dropped here, and its socket closes with the last
            // `shared_ptr`.
            if (ec || stopping)
                return;
            sockets.push_back(socket);
            connections.emplace_back([this, socket] { serve(*socket); });
        }
    }

    void serve(tcp::socket& socket)
    {
        try {
            if (tls) {
                // The stream only refers to the socket, which the thread's captured `shared_ptr`
                // keeps alive for longer than the stream.
                TlsStream stream(socket, *tls);
                error_code ec;
                stream.handshake(ssl::stream_base::server, ec);
                if (!ec)
                    serveTls(stream);
            } else {
                servePlain(socket);
            }
        } catch (const std::exception&) {
            // A client that went away; the test looks at what the client saw.
        }
        // Runs after a normal end, a failed handshake or a caught exception. It ends the
        // connection for the client while the descriptor stays open in `sockets`.
        error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
    }

    /// Waits; false when the server is stopping meanwhile.
    bool pause(int ms)
    {
        std::unique_lock lock(mutex);
        // With `ms` at 500 this returns true after half a second, or false as soon as the
        // destructor notifies. The predicate also covers a stop that came before the wait began.
        return !stopSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    std::string url(const std::string& scheme, const std::string& path, const std::string& host) const
    {
        // The "s" turns "http" into "https" and "ws" into "wss". A given `host` replaces the bind
        // address in the text only, which lets a test use a name the certificate carries.
        return scheme + (tls ? "s" : "") + "://" + (host.empty() ? address : host) + ":" +
               std::to_string(acceptor.local_endpoint().port()) + path;
    }

    ~LoopbackServerCore()
    {
        {
            // `stopping` must be set before the wake-up calls below, or a woken thread could find
            // it false and carry on.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        stopSignal.notify_all();
        // Wakes the blocked accept and every blocked read or write.
        ::shutdown(acceptor.native_handle(), SHUT_RDWR);
        // Not joinable if `start()` was never called. Once joined, `sockets` and `connections` can
        // no longer grow, so the passes below reach every connection.
        if (acceptThread.joinable())
            acceptThread.join();
        {
            std::lock_guard lock(mutex);
            for (const auto& socket : sockets)
                ::shutdown(socket->native_handle(), SHUT_RDWR);
        }
        // The mutex is released by now: a connection thread may still want it to log a message or
        // to leave `pause`, and joining with it held would deadlock.
        for (std::thread& connection : connections)
            connection.join();
    }
};

namespace {

template <typename Stream> void endTls(Stream& stream)
{
    // The branch has to be settled at compile time, because a plain `tcp::socket` has no
    // `shutdown` that takes just an error code. On TLS the call sends close_notify, which tells
    // the client that the data is complete and not cut off.
    if constexpr (std::is_same_v<Stream, TlsStream>) {
        error_code ignored;
        stream.shutdown(ignored);
    }
}

template <typename Stream>
void serveHttp(LoopbackServerCore& core, const LoopbackHttpServer::Handler& handler, Stream& stream)
{
    boost::beast::flat_buffer buffer;
    http::request<http::string_body> message;
    error_code ec;
    http::read(stream, buffer, message, ec);
    if (ec)
        return;

    LoopbackHttpServer::Request request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    // Walks the fields one by one, so a repeated field name gives one entry for each occurrence.
    for (const auto& field : message)
        request.fields.emplace_back(std::string(field.name_string()), std::string(field.value()));
    request.body = message.body();
    {
        std::lock_guard lock(core.mutex);
        core.requests.push_back(request);
    }

    // An early return from this loop skips `endTls`, so a TLS client whose reply was broken off
    // gets no close_notify. Pieces go out byte for byte, which lets a handler send malformed or
    // partial HTTP.
    for (const LoopbackHttpServer::Piece& piece : handler(request)) {
        if (piece.delayMs > 0 && !core.pause(piece.delayMs))
            return;
        asio::write(stream, asio::buffer(piece.bytes), ec);
        if (ec)
            return;
    }
    endTls(stream);
}

template <typename Stream>
void serveWebsocket(LoopbackServerCore& core, LoopbackWebsocketServer::Mode mode, Stream& stream)
{
    using Mode = LoopbackWebsocketServer::Mode;
    error_code ec;
    // The upgrade request is read as ordinary HTTP and answered with a 403, so the websocket
    // handshake never completes.
    if (mode == Mode::RefuseUpgrade) {
        boost::beast::flat_buffer buffer;
        http::request<http::string_body> message;
        http::read(stream, buffer, message, ec);
        if (!ec)
            asio::write(stream, asio::buffer(LoopbackHttpServer::response(403, "")), ec);
        endTls(stream);
        return;
    }

    websocket::stream<Stream&> socket(stream);
    socket.accept(ec);
    if (ec)
        return;
    if (mode == Mode::CloseFrame) {
        // Sends the close frame right after the handshake and waits for the client's own, so no
        // message is read in this mode.
        socket.close(websocket::close_code::normal, ec);
        return;
    }
    for (;;) {
        // A new buffer for each message, because `read` appends to what the buffer already holds.
        boost::beast::flat_buffer buffer;
        socket.read(buffer, ec);
        // A close frame from the client also arrives here as an error, so this is the normal way
        // out as well as the failure path.
        if (ec)
            return;
        {
            std::lock_guard lock(core.mutex);
            core.received.push_back(boost::beast::buffers_to_string(buffer.data()));
        }
        if (mode == Mode::Echo) {
            // Keeps the reply's type equal to the message's: text is echoed as text, binary as
            // binary.
            socket.text(socket.got_text());
            socket.write(buffer.data(), ec);
            if (ec)
                return;
        }
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(Handler handler, std::optional<TlsIdentity> tls, const std::string& address)
    : m_core(std::make_unique<LoopbackServerCore>(tls, address))
{
    LoopbackServerCore& core = *m_core;
    // Captures the core by reference and the handler by value. The core outlives the threads using
    // it because its destructor joins them before its members go.
    core.servePlain = [&core, handler](tcp::socket& socket) { serveHttp(core, handler, socket); };
    core.serveTls = [&core, handler](TlsStream& stream) { serveHttp(core, handler, stream); };
    core.start();
}

// Defaulted here, where `LoopbackServerCore` is a complete type that the `unique_ptr` can delete.
// Destroying the core blocks until its threads have finished, so a handler that never returns
// would hang it.
LoopbackHttpServer::~LoopbackHttpServer() = default;

uint16_t LoopbackHttpServer::port() const
{
    return m_core->acceptor.local_endpoint().port();
}

std::string LoopbackHttpServer::url(const std::string& path, const std::string& host) const
{
    return m_core->url("http", path, host);
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    std::lock_guard lock(m_core->mutex);
    return m_core->requests;
}

std::string LoopbackHttpServer::response(int status, const std::string& body, const std::string& extraFields)
{
    // `response(403, "")` gives the status line "HTTP/1.1 403 Status", a Content-Length of 0 and
    // an empty body. The length counts bytes, not characters.
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\n" + extraFields +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

LoopbackWebsocketServer::LoopbackWebsocketServer(Mode mode, std::optional<TlsIdentity> tls, const std::string& address)
    : m_core(std::make_unique<LoopbackServerCore>(tls, address))
{
    LoopbackServerCore& core = *m_core;
    // `mode` is fixed for the server's lifetime, so every connection to it behaves the same way.
    core.servePlain = [&core, mode](tcp::socket& socket) { serveWebsocket(core, mode, socket); };
    core.serveTls = [&core, mode](TlsStream& stream) { serveWebsocket(core, mode, stream); };
    core.start();
}

LoopbackWebsocketServer::~LoopbackWebsocketServer() = default;

uint16_t LoopbackWebsocketServer::port() const
{
    return m_core->acceptor.local_endpoint().port();
}

std::string LoopbackWebsocketServer::url(const std::string& path, const std::string& host) const
{
    return m_core->url("ws", path, host);
}

std::vector<std::string> LoopbackWebsocketServer::received() const
{
    std::lock_guard lock(m_core->mutex);
    return m_core->received;
}

std::string firstResolvedAddress(const std::string& name)
{
    asio::io_context io;
    tcp::resolver resolver(io);
    // `resolve` throws when the lookup fails, so `begin()` has an entry to read. The "0" is only a
    // placeholder service; the port is discarded.
    return resolver.resolve(name, "0").begin()->endpoint().address().to_string();
}
