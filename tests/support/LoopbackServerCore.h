#pragma once

// Private to the loopback servers: what the HTTP and the websocket server share. Asio only; the Beast
// code of each protocol stays in that server's own file.

#include "support/LoopbackServers.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

using LoopbackTlsStream = boost::asio::ssl::stream<boost::asio::ip::tcp::socket&>;

/// Accepting, one thread per connection, TLS, and stopping: what both servers share.
struct LoopbackServerCore
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor{io};
    std::optional<boost::asio::ssl::context> tls;
    std::string address;
    std::function<void(boost::asio::ip::tcp::socket&)> servePlain;
    std::function<void(LoopbackTlsStream&)> serveTls;

    std::thread acceptThread;
    mutable std::mutex mutex;
    std::condition_variable stopSignal;
    bool stopping = false;
    std::vector<std::shared_ptr<boost::asio::ip::tcp::socket>> sockets; ///< kept open until the end, so no fd is reused
    std::vector<std::thread> connections;
    std::vector<LoopbackHttpServer::Request> requests;
    std::vector<std::string> received;

    LoopbackServerCore(const std::optional<TlsIdentity>& identity, const std::string& bindAddress);
    ~LoopbackServerCore();

    void start();
    /// Waits; false when the server is stopping meanwhile.
    bool pause(int ms);
    std::string url(const std::string& scheme, const std::string& path, const std::string& host) const;

private:
    void acceptLoop();
    void serve(boost::asio::ip::tcp::socket& socket);
};

/// Ends TLS politely on a TLS stream; nothing on a plain one.
template <typename Stream> void endLoopbackTls(Stream& stream)
{
    if constexpr (std::is_same_v<Stream, LoopbackTlsStream>) {
        boost::system::error_code ignored;
        stream.shutdown(ignored);
    }
}
