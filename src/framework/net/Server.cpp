/*
 * Runs a loopback listener that accepts one peer per acceptNext call. Each accept completes in
 * onAccept, which compares the peer with the expected connection, then either hands it to the
 * callback or shuts it down and accepts again. After a peer was handed over, the owner has to call
 * acceptNext for another one.
 */
#include "framework/net/Server.h"

#include "framework/core/Logger.h"
#include "framework/net/ConnectionImpl.h"

#include <boost/asio/error.hpp>
#include <boost/asio/socket_base.hpp>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct Server::Impl
{
    explicit Impl(asio::io_context& io) : acceptor(io) {}

    tcp::acceptor acceptor;
};

ServerPtr Server::create(uint16_t port)
{
    try {
        return std::make_shared<Server>(port);
    } catch (const std::exception& e) {
        g_logger.error("Failed to initialize server: {}", e.what());
        return nullptr;
    }
}

Server::Server(uint16_t port) : m_impl(std::make_unique<Impl>(netdetail::ioService()))
{
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
    try {
        m_impl->acceptor.open(endpoint.protocol());
        // Has to precede bind to have an effect; it lets the port be bound again while old
        // connections on it are still in TIME_WAIT.
        m_impl->acceptor.set_option(tcp::acceptor::reuse_address(true));
        m_impl->acceptor.bind(endpoint);
        m_impl->acceptor.listen(asio::socket_base::max_listen_connections);
    } catch (const boost::system::system_error& e) {
        throw std::system_error(e.code(), "listen on " + endpoint.address().to_string() + ":" + std::to_string(port));
    }
}

Server::~Server()
{
    // The error code overload keeps the destructor from throwing.
    boost::system::error_code ignored;
    m_impl->acceptor.close(ignored);
}

void Server::acceptNext()
{
    auto connection = std::make_shared<Connection>();
    connection->m_connecting = true;
    auto self = selfAs<Server>();
    m_impl->acceptor.async_accept(
        connection->m_impl->socket,
        [self, connection](const boost::system::error_code& error) { self->onAccept(connection, !error); });
}

void Server::onAccept(const ConnectionPtr& connection, bool accepted)
{
    // An accept may already have succeeded with its handler still queued when close runs, hence
    // the check of m_open.
    if (!accepted || !m_open)
        return;

    if (!isExpectedPeer(connection)) {
        g_logger.warning("Refused a local connection that is not the one expected");
        // Inside a completion handler: a failing close is logged rather than thrown into the poll.
        if (const std::error_code error = connection->shutdown(false))
            g_logger.error("close: {}", error.message());
        acceptNext();
        return;
    }

    connection->m_connected = true;
    connection->m_connecting = false;
    if (m_acceptCallback)
        m_acceptCallback(connection);
}

bool Server::isExpectedPeer(const ConnectionPtr& connection) const
{
    const ConnectionPtr expected = m_expectedPeer.lock();
    if (!expected)
        return false;
    boost::system::error_code error;
    const tcp::endpoint peer = connection->m_impl->socket.remote_endpoint(error);
    if (error)
        return false;
    const tcp::endpoint ours = expected->m_impl->socket.local_endpoint(error);
    return !error && peer == ours;
}

void Server::close()
{
    // Cleared first, so a queued accept is ignored even if cancelling throws.
    m_open = false;
    boost::system::error_code error;
    m_impl->acceptor.cancel(error);
    // A bad descriptor means the acceptor is closed already, so closing twice is no error.
    if (error && error != asio::error::bad_descriptor)
        throw std::system_error(error, "cancel");
    m_impl->acceptor.close(error);
    if (error)
        throw std::system_error(error, "close");
}
