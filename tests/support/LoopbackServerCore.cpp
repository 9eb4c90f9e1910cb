/*
 * Runs the sockets and threads under a loopback server. The constructor already listens, `start()`
 * puts the accept loop on its own thread, and each accepted connection gets another thread that
 * hands its stream to `servePlain` or `serveTls`. Those callbacks must be set before `start()`.
 * The destructor stops the accept thread first and the connections after it, so nothing is added
 * to the lists while they are being wound up.
 */
#include "support/LoopbackServerCore.h"

#include <sys/socket.h>

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using asio::ip::tcp;
using boost::system::error_code;

LoopbackServerCore::LoopbackServerCore(const std::optional<TlsIdentity>& identity, const std::string& bindAddress)
    : address(bindAddress)
{
    if (identity) {
        tls.emplace(ssl::context::tls_server);
        tls->use_certificate_chain_file(identity->certificateFile);
        tls->use_private_key_file(identity->keyFile, ssl::context::pem);
    }
    // Port 0 lets the system pick a free port; `url()` reads the real one back from the acceptor.
    const tcp::endpoint endpoint(asio::ip::make_address(bindAddress), 0);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
}

void LoopbackServerCore::start()
{
    acceptThread = std::thread([this] { acceptLoop(); });
}

void LoopbackServerCore::acceptLoop()
{
    for (;;) {
        auto socket = std::make_shared<tcp::socket>(io);
        error_code ec;
        acceptor.accept(*socket, ec);
        // Taken only after `accept` returns, so a waiting accept never blocks the destructor from
        // setting `stopping`.
        std::lock_guard lock(mutex);
        if (ec || stopping)
            return;
        sockets.push_back(socket);
        connections.emplace_back([this, socket] { serve(*socket); });
    }
}

void LoopbackServerCore::serve(tcp::socket& socket)
{
    try {
        if (tls) {
            LoopbackTlsStream stream(socket, *tls);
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
    // The `sockets` list still holds the descriptor open, so this shutdown is what lets the client
    // see the end of the connection.
    error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
}

bool LoopbackServerCore::pause(int ms)
{
    std::unique_lock lock(mutex);
    // The predicate's value comes back from `wait_for`: false after a full wait, true on a stop,
    // hence the negation.
    return !stopSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
}

std::string LoopbackServerCore::url(const std::string& scheme, const std::string& path, const std::string& host) const
{
    return scheme + (tls ? "s" : "") + "://" + (host.empty() ? address : host) + ":" +
           std::to_string(acceptor.local_endpoint().port()) + path;
}

LoopbackServerCore::~LoopbackServerCore()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    stopSignal.notify_all();
    // Wakes the blocked accept and every blocked read or write.
    ::shutdown(acceptor.native_handle(), SHUT_RDWR);
    if (acceptThread.joinable())
        acceptThread.join();
    {
        std::lock_guard lock(mutex);
        for (const auto& socket : sockets)
            ::shutdown(socket->native_handle(), SHUT_RDWR);
    }
    // Joined without the mutex, since a connection thread may need it to finish.
    for (std::thread& connection : connections)
        connection.join();
}

std::string firstResolvedAddress(const std::string& name)
{
    asio::io_context io;
    tcp::resolver resolver(io);
    return resolver.resolve(name, "0").begin()->endpoint().address().to_string();
}
