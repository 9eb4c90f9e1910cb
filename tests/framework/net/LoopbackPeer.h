#pragma once

// The far end of the network tests: plain blocking POSIX sockets on 127.0.0.1 with bounded waits, so
// a test drives both ends from its own thread while it pumps Connection::poll.

#include "framework/net/Connection.h"
#include "support/PumpUntil.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace nettest {

using namespace std::chrono_literals;

/// Polls the shared I/O service until `done` holds or the time is up; true when it holds.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s)
{
    return ::pumpUntil([] { Connection::poll(); }, done, limit);
}

/// Polls for a while, for tests that check that nothing happens.
inline void pumpFor(std::chrono::milliseconds duration)
{
    pumpUntil([] { return false; }, duration);
}

class Socket
{
public:
    Socket() = default;
    explicit Socket(int fd) : m_fd(fd) {}
    Socket(Socket&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Socket& operator=(Socket&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Socket() { close(); }

    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    void send(const std::string& bytes) const
    {
        if (::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size()))
            throw std::runtime_error("send failed");
    }

    /// Whatever arrives within the time, up to `max` bytes; empty on time-out or end of stream.
    std::string receiveSome(std::size_t max = 65536, std::chrono::milliseconds limit = 5s) const
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, int(limit.count())) <= 0)
            return {};
        std::string bytes(max, '\0');
        const ssize_t got = ::recv(m_fd, bytes.data(), max, 0);
        bytes.resize(got > 0 ? std::size_t(got) : 0);
        return bytes;
    }

    /// Exactly `size` bytes, or what came before the time ran out or the stream ended.
    std::string receive(std::size_t size, std::chrono::milliseconds limit = 5s) const
    {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (bytes.size() < size) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            std::string part = receiveSome(size - bytes.size(), left);
            if (part.empty())
                break;
            bytes += part;
        }
        return bytes;
    }

    /// True when the peer closed the stream within the time (after any bytes still unread).
    bool peerClosed(std::chrono::milliseconds limit = 5s) const
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                char byte;
                if (::recv(m_fd, &byte, 1, 0) <= 0)
                    return true;
            }
        }
        return false;
    }

    uint16_t localPort() const
    {
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

private:
    int m_fd = -1;
};

inline sockaddr_in loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

/// A listening socket on 127.0.0.1 and a port the system picked.
class Listener
{
public:
    Listener() : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address = loopback(0);
        if (::bind(m_socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_socket.fd(), 8) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
    }

    uint16_t port() const { return m_socket.localPort(); }

    /// The next peer, or an invalid socket when none came within the time.
    Socket accept(std::chrono::milliseconds limit = 5s) const
    {
        pollfd p{m_socket.fd(), POLLIN, 0};
        if (::poll(&p, 1, int(limit.count())) <= 0)
            return Socket();
        return Socket(::accept(m_socket.fd(), nullptr, nullptr));
    }

private:
    Socket m_socket;
};

/// A plain client socket connected to 127.0.0.1:port (blocking connect; loopback answers at once).
inline Socket connectTo(uint16_t port)
{
    Socket socket(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address = loopback(port);
    if (::connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return Socket();
    return socket;
}

/// A port that was free a moment ago, for code that must be given a port number.
inline uint16_t freePort()
{
    return Listener().port();
}

} // namespace nettest
