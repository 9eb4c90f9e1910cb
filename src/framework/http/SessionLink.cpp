#include "framework/http/SessionLink.h"

#include "framework/http/TlsClient.h"

#include <boost/asio/connect.hpp>

namespace asio = boost::asio;
using boost::system::error_code;

SessionLink::SessionLink(asio::io_context& service, Failure fail)
    : m_resolver(service), m_timer(service), m_fail(std::move(fail))
{}

bool SessionLink::proceed(const error_code& ec, const std::string& text) const
{
    if (m_ended)
        return false;
    if (ec) {
        m_fail(text, ec.message());
        return false;
    }
    return true;
}

void SessionLink::resolve(const std::string& domain, int port,
                          std::function<void(const error_code&, const Endpoints&)> done)
{
    m_resolver.async_resolve(domain, std::to_string(port), std::move(done));
}

void SessionLink::connect(asio::ip::tcp::socket& socket, const Endpoints& endpoints, Completion done)
{
    // A host whose first address is dead (an IPv6 address without a route) is still reached through
    // the next; the session's one deadline covers them all.
    asio::async_connect(socket, endpoints,
                        [done = std::move(done)](const error_code& ec, const asio::ip::tcp::endpoint&) { done(ec); });
}

std::shared_ptr<asio::ssl::context> SessionLink::makeTlsContext(std::string& error)
{
    try {
        return makeTlsClientContext();
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

bool SessionLink::nameTlsPeer(ssl_st* ssl, const std::string& domain, const std::string& errorText) const
{
    std::string error;
    if (setTlsPeerName(ssl, domain, error))
        return true;
    m_fail(errorText, error);
    return false;
}

void SessionLink::arm(int seconds, std::function<void()> expired)
{
    m_timer.expires_after(std::chrono::seconds(seconds));
    m_timer.async_wait([this, expired = std::move(expired)](const error_code& ec) {
        // A wait that was cancelled, or whose deadline was moved after it had already fired, is no expiry.
        if (ec == asio::error::operation_aborted || m_timer.expiry() > asio::steady_timer::clock_type::now())
            return;
        expired();
    });
}

void SessionLink::cancelTimer()
{
    m_timer.cancel();
}

void SessionLink::cancel()
{
    m_timer.cancel();
    m_resolver.cancel();
}
