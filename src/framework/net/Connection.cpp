#include "framework/net/Connection.h"

#include "framework/core/Logger.h"
#include "framework/net/ConnectionImpl.h"
#include "framework/util/exception.h"
#include "framework/util/time.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <deque>
#include <string>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

/// Finished writes give their buffers back here, so steady traffic stops allocating.
std::deque<netdetail::OutputBuffer> g_outputBufferPool;
std::chrono::milliseconds g_timeout{30000};
std::function<int64_t()> g_activityClock;

bool isAborted(const std::error_code& error)
{
    return error == std::error_code(boost::system::error_code(asio::error::operation_aborted));
}

} // namespace

namespace netdetail {

asio::io_context& ioService()
{
    // Made on first use, after every static of the core: it is destroyed first at exit, while the
    // logger still accepts the messages of connections that its pending handlers release.
    static asio::io_context service;
    return service;
}

} // namespace netdetail

Connection::Connection() : m_impl(std::make_unique<Impl>(netdetail::ioService())), m_activityTime(activityClockMicros())
{}

Connection::~Connection()
{
    // Nothing can be flushed any more: a write handler would need this object alive.
    shutdown(false);
}

void Connection::poll()
{
    asio::io_context& service = netdetail::ioService();
    service.restart();
    // A handler that throws (a callback of a protocol, say) must not end the main loop, nor keep the
    // handlers behind it from running: the service goes on where it stopped.
    while (true) {
        try {
            service.poll();
            return;
        } catch (const std::exception& e) {
            g_logger.error("network handler failed: {}", e.what());
        }
    }
}

void Connection::terminate()
{
    netdetail::ioService().stop();
    g_outputBufferPool.clear();
}

void Connection::setTimeout(std::chrono::milliseconds timeout)
{
    g_timeout = timeout;
}

std::chrono::milliseconds Connection::getTimeout()
{
    return g_timeout;
}

void Connection::setActivityClock(std::function<int64_t()> source)
{
    g_activityClock = std::move(source);
}

int64_t Connection::activityClockMicros()
{
    return g_activityClock ? g_activityClock() : stdext::micros();
}

std::size_t Connection::getPooledOutputBuffers()
{
    return g_outputBufferPool.size();
}

bool Connection::isTimedOut(const std::error_code& error)
{
    return error == std::error_code(boost::system::error_code(asio::error::timed_out));
}

bool Connection::isEndOfStream(const std::error_code& error)
{
    return error == std::error_code(boost::system::error_code(asio::error::eof));
}

void Connection::connect(const std::string& host, uint16_t port, ConnectCallback callback)
{
    m_error.clear();
    m_connected = false;
    m_connecting = true;
    m_connectCallback = std::move(callback);

    auto self = selfAs<Connection>();
    m_impl->resolver.async_resolve(
        host, std::to_string(port), tcp::resolver::address_configured,
        [self](const boost::system::error_code& error, const tcp::resolver::results_type& results) {
            self->m_impl->endpoints = results;
            self->onResolve(!error && results.empty() ? asio::error::host_not_found : error);
        });
    armTimer(true);
}

void Connection::onResolve(const std::error_code& error)
{
    m_impl->readTimer.cancel();
    // A resolution that finished just before `close` must not connect a closed connection.
    if (isAborted(error) || !m_connecting)
        return;
    if (error) {
        handleError(error);
        return;
    }
    internalConnect();
}

void Connection::internalConnect()
{
    // Each address in turn until one accepts, all within the one timeout: a host whose first address
    // is dead (an IPv6 address without a route) is still reached through the next.
    auto self = selfAs<Connection>();
    asio::async_connect(
        m_impl->socket, m_impl->endpoints,
        [self](const boost::system::error_code& error, const tcp::endpoint&) { self->onConnect(error); });
    armTimer(true);
}

void Connection::onConnect(const std::error_code& error)
{
    m_impl->readTimer.cancel();
    m_activityTime = activityClockMicros();
    if (isAborted(error) || !m_connecting)
        return;
    if (error) {
        handleError(error);
        m_connecting = false;
        return;
    }

    boost::system::error_code optionError;
    m_impl->socket.set_option(tcp::no_delay(true), optionError);
    if (optionError) {
        // Reported like any other failed connect: a handler must not throw out of the poll.
        handleError(optionError);
        m_connecting = false;
        return;
    }
    m_connected = true;

    // Taken out first: the callback may close this connection, which clears the stored one.
    if (ConnectCallback callback = std::move(m_connectCallback))
        callback();
    m_connecting = false;
}

void Connection::write(const uint8_t* bytes, std::size_t size)
{
    if (!m_connected)
        return;

    if (!m_impl->outputBuffer) {
        if (!g_outputBufferPool.empty()) {
            m_impl->outputBuffer = std::move(g_outputBufferPool.front());
            g_outputBufferPool.pop_front();
        } else {
            m_impl->outputBuffer = std::make_shared<std::vector<uint8_t>>();
        }
        auto self = selfAs<Connection>();
        m_impl->delayedWriteTimer.expires_after(std::chrono::milliseconds(0));
        m_impl->delayedWriteTimer.async_wait(
            [self](const boost::system::error_code& error) { self->onCanWrite(error); });
    }
    m_impl->outputBuffer->insert(m_impl->outputBuffer->end(), bytes, bytes + size);
}

void Connection::onCanWrite(const std::error_code& error)
{
    m_impl->delayedWriteTimer.cancel();
    if (isAborted(error))
        return;
    if (m_connected)
        internalWrite();
}

void Connection::internalWrite()
{
    // With a write in flight the queued bytes wait for its completion, so they cannot overtake it.
    if (!m_connected || m_writing || !m_impl->outputBuffer)
        return;

    netdetail::OutputBuffer buffer = std::move(m_impl->outputBuffer);
    m_impl->outputBuffer = nullptr;
    m_writing = true;
    auto self = selfAs<Connection>();
    asio::async_write(m_impl->socket, asio::buffer(*buffer),
                      [self, buffer](const boost::system::error_code& error, std::size_t) {
                          if (error != asio::error::operation_aborted) {
                              buffer->clear();
                              g_outputBufferPool.push_back(buffer);
                          }
                          self->onWrite(error);
                      });
    armTimer(false);
}

void Connection::onWrite(const std::error_code& error)
{
    m_impl->writeTimer.cancel();
    m_writing = false;
    if (isAborted(error) || !m_connected)
        return;
    if (error) {
        handleError(error);
        return;
    }
    internalWrite();
}

void Connection::read(uint16_t size, RecvCallback callback)
{
    if (!m_connected)
        return;
    if (m_reading)
        stdext::throw_exception("a read is already pending on this connection");

    m_recvCallback = std::move(callback);
    m_reading = true;
    m_impl->inputBuffer.resize(size);
    auto self = selfAs<Connection>();
    asio::async_read(
        m_impl->socket, asio::buffer(m_impl->inputBuffer.data(), size),
        [self](const boost::system::error_code& error, std::size_t transferred) { self->onRecv(error, transferred); });
    armTimer(true);
}

void Connection::onRecv(const std::error_code& error, std::size_t bytesTransferred)
{
    m_impl->readTimer.cancel();
    m_activityTime = activityClockMicros();
    m_reading = false;
    if (isAborted(error) || !m_connected)
        return;

    // Taken out first: the callback usually starts the next read, which stores a new one.
    RecvCallback callback = std::move(m_recvCallback);
    m_recvCallback = nullptr;
    const auto count = uint16_t(bytesTransferred);
    if (!error) {
        if (callback)
            callback(m_impl->inputBuffer.data(), count);
        return;
    }
    if (isEndOfStream(error) && bytesTransferred > 0 && callback)
        callback(m_impl->inputBuffer.data(), count);
    handleError(error);
}

void Connection::armTimer(bool readTimer)
{
    asio::steady_timer& timer = readTimer ? m_impl->readTimer : m_impl->writeTimer;
    auto self = selfAs<Connection>();
    timer.expires_after(g_timeout);
    timer.async_wait([self, readTimer](const boost::system::error_code& error) { self->onTimeout(error, readTimer); });
}

void Connection::onTimeout(const std::error_code& error, bool readTimer)
{
    if (isAborted(error) || (!m_connected && !m_connecting))
        return;
    // An expiry queued just before the timer was re-armed for the next operation is stale.
    const asio::steady_timer& timer = readTimer ? m_impl->readTimer : m_impl->writeTimer;
    if (timer.expiry() > asio::steady_timer::clock_type::now())
        return;
    handleError(boost::system::error_code(asio::error::timed_out));
}

void Connection::handleError(const std::error_code& error)
{
    if (isAborted(error))
        return;
    m_error = error;
    if (ErrorCallback callback = std::move(m_errorCallback)) {
        m_errorCallback = nullptr;
        callback(error);
    }
    if (m_connected || m_connecting) {
        // Runs inside a completion handler: a failing close is logged, never thrown into the poll.
        if (const std::error_code closeError = shutdown(true))
            g_logger.error("close: {}", closeError.message());
    }
}

void Connection::close()
{
    if (const std::error_code error = shutdown(true))
        throw std::system_error(error, "close");
}

std::error_code Connection::shutdown(bool flushOutput)
{
    if (!m_connected && !m_connecting)
        return {};

    // The queued bytes of this turn still leave; the write's completion is not awaited.
    if (flushOutput && m_connected && !m_error && m_impl->outputBuffer)
        internalWrite();

    m_connected = false;
    m_connecting = false;
    m_connectCallback = nullptr;
    m_errorCallback = nullptr;
    m_recvCallback = nullptr;
    m_impl->outputBuffer = nullptr;

    m_impl->resolver.cancel();
    m_impl->readTimer.cancel();
    m_impl->writeTimer.cancel();
    m_impl->delayedWriteTimer.cancel();

    if (m_impl->socket.is_open()) {
        boost::system::error_code ignored;
        m_impl->socket.shutdown(tcp::socket::shutdown_both, ignored);
        boost::system::error_code error;
        m_impl->socket.close(error);
        return error;
    }
    return {};
}

uint32_t Connection::getIp()
{
    boost::system::error_code error;
    const tcp::endpoint endpoint = m_impl->socket.remote_endpoint(error);
    if (error) {
        g_logger.error("Getting remote ip");
        return 0;
    }

    asio::ip::address address = endpoint.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    if (!address.is_v4()) {
        g_logger.error("Getting remote ip: {} is not an IPv4 address", address.to_string());
        return 0;
    }
    const auto octets = address.to_v4().to_bytes();
    return uint32_t(octets[0]) | uint32_t(octets[1]) << 8 | uint32_t(octets[2]) << 16 | uint32_t(octets[3]) << 24;
}
