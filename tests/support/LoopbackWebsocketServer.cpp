/*
 * Serves one websocket connection at a time per call of `serveWebsocket`, which runs the behaviour
 * picked by the mode. The constructor hands the shared core one callback for plain sockets and one
 * for TLS streams, both leading to that same template. Received messages gather in the core's
 * list, which its mutex guards because connections run on threads of their own while the test
 * reads.
 */
#include "support/LoopbackServerCore.h"

#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;
using boost::system::error_code;
namespace websocket = boost::beast::websocket;

namespace {

template <typename Stream>
void serveWebsocket(LoopbackServerCore& core, LoopbackWebsocketServer::Mode mode, Stream& stream)
{
    using Mode = LoopbackWebsocketServer::Mode;
    // Failures are collected here instead of thrown: a client that goes away or a socket shut down
    // by the server's destructor simply ends the connection.
    error_code ec;
    if (mode == Mode::RefuseUpgrade) {
        // The upgrade request is read in full before the 403 goes out, so this path handles plain
        // HTTP and never builds a websocket stream.
        boost::beast::flat_buffer buffer;
        http::request<http::string_body> message;
        http::read(stream, buffer, message, ec);
        if (!ec)
            asio::write(stream, asio::buffer(LoopbackHttpServer::response(403, "")), ec);
        endLoopbackTls(stream);
        return;
    }

    websocket::stream<Stream&> socket(stream);
    socket.accept(ec);
    if (ec)
        return;
    if (mode == Mode::CloseFrame) {
        socket.close(websocket::close_code::normal, ec);
        return;
    }
    // Silent mode runs this loop too: it records messages and keeps the connection open without
    // answering them. The loop ends when a read fails, which includes the client's close.
    for (;;) {
        // A read appends to its buffer, so each message gets a new one.
        boost::beast::flat_buffer buffer;
        socket.read(buffer, ec);
        if (ec)
            return;
        {
            std::lock_guard lock(core.mutex);
            core.received.push_back(boost::beast::buffers_to_string(buffer.data()));
        }
        if (mode == Mode::Echo) {
            // The reply takes the type of the message just read; without this a binary message
            // would go back with the stream's own setting.
            socket.text(socket.got_text());
            socket.write(buffer.data(), ec);
            if (ec)
                return;
        }
    }
}

} // namespace

LoopbackWebsocketServer::LoopbackWebsocketServer(Mode mode, std::optional<TlsIdentity> tls, const std::string& address)
    : m_core(std::make_unique<LoopbackServerCore>(tls, address))
{
    LoopbackServerCore& core = *m_core;
    // Both callbacks are set before `start`, and they may refer to the core because `m_core` keeps
    // it at a fixed heap address.
    core.servePlain = [&core, mode](tcp::socket& socket) { serveWebsocket(core, mode, socket); };
    core.serveTls = [&core, mode](LoopbackTlsStream& stream) { serveWebsocket(core, mode, stream); };
    core.start();
}

// Defined here because the header only forward-declares the core, and the `unique_ptr` needs the
// complete type to delete it.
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
    // The copy is made while the lock is held, so the caller's list does not change as more
    // messages arrive.
    std::lock_guard lock(m_core->mutex);
    return m_core->received;
}
