/*
 * Gives each connection one scripted HTTP reply. The core accepts and supplies the thread;
 * `serveHttp` then reads a single request, logs it, asks the handler for the pieces and writes
 * them in order, over a plain or a TLS stream alike. The core's mutex covers the request log but
 * not the handler call, so a handler can run on several threads at once.
 */
#include "support/LoopbackServerCore.h"

#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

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
    for (const auto& field : message)
        request.fields.emplace_back(std::string(field.name_string()), std::string(field.value()));
    request.body = message.body();
    {
        // Logged before the handler runs, so a client that has received any of the reply will find
        // its request in `requests()`.
        std::lock_guard lock(core.mutex);
        core.requests.push_back(request);
    }

    for (const LoopbackHttpServer::Piece& piece : handler(request)) {
        // The delay comes before its own piece. A stop during the wait drops the rest of the
        // reply.
        if (piece.delayMs > 0 && !core.pause(piece.delayMs))
            return;
        asio::write(stream, asio::buffer(piece.bytes), ec);
        if (ec)
            return;
    }
    endLoopbackTls(stream);
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(Handler handler, std::optional<TlsIdentity> tls, const std::string& address)
    : m_core(std::make_unique<LoopbackServerCore>(tls, address))
{
    LoopbackServerCore& core = *m_core;
    core.servePlain = [&core, handler](tcp::socket& socket) { serveHttp(core, handler, socket); };
    core.serveTls = [&core, handler](LoopbackTlsStream& stream) { serveHttp(core, handler, stream); };
    // Comes last because connection threads read both callbacks without a lock.
    core.start();
}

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

// `extraFields` is inserted as it stands, so each field in it must bring its own "\r\n".
std::string LoopbackHttpServer::response(int status, const std::string& body, const std::string& extraFields)
{
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\n" + extraFields +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}
