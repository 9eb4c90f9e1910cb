/*
 * Runs a scripted game server for one client at a time on a thread of its own, while the test
 * talks to it through queues. The constructor listens and starts the thread; serve() sends the
 * challenge, and readFrames() opens frames, takes the login, switches XTEA on and then queues
 * requests. Test calls such as send() put work in the outgoing queue and write to an eventfd,
 * which brings the polling thread to flush(). One mutex guards the flags and queues both sides
 * share, and `changed` wakes tests waiting on them.
 */
#include "support/GameTestServer.h"

#include "support/GameFrameCodec.h"
#include "support/LittleEndian.h"
#include "support/TestRsaKey.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

[[noreturn]] void throwErrno(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Repeats until all bytes are out, as send() may take only part of them. MSG_NOSIGNAL turns a
// write to a closed connection into a false result instead of a SIGPIPE that would end the test
// process.
bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

// The mutex covers the flags, counters and queues declared after it; the descriptors, options and
// port above it are set before the thread starts and then only read.
struct GameTestServer::Impl
{
    struct Outgoing
    {
        bool raw = false;
        std::string bytes; ///< a message's payload, or raw bytes
    };

    GameTestServer& owner;
    Options options;
    TestRsaKey key;
    int listenFd = -1;
    int wakeFd = -1;
    uint16_t port = 0;
    std::thread thread;

    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    // Acted on by flush() after it has written what may go out, and cleared when a connection
    // starts, so a request made between connections has no effect.
    bool closeRequested = false;
    bool isConnected = false;
    bool loggedIn = false;
    bool refusedThisConnection = false;
    int clientFd = -1;
    int connections = 0;
    std::deque<Outgoing> outgoing;
    std::deque<ClientRequest> requests;
    // Holds an entry per accepted login, or an empty one for a connection that failed before it,
    // so that waitForLogin() returns at once on failure rather than running out its timeout.
    std::deque<std::optional<LoginPacket>> logins;
    std::string lastError;

    // options is declared before key, so the key path is read from the stored copy after opts has
    // been moved from. Descriptors are closed by hand on failure, as a throwing constructor does
    // not run its destructor.
    Impl(GameTestServer& server, Options opts)
        : owner(server), options(std::move(opts)),
          key(options.rsaKeyPath.empty() ? TestRsaKey::fixturePath() : options.rsaKeyPath)
    {
        listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listenFd < 0)
            throwErrno("socket");
        const int yes = 1;
        ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(options.port);
        if (::inet_pton(AF_INET, options.address.c_str(), &address.sin_addr) != 1) {
            ::close(listenFd);
            throw std::invalid_argument("not an IPv4 address: " + options.address);
        }
        socklen_t size = sizeof address;
        if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listenFd, 4) != 0 ||
            ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            // close() may change errno, so the error of the failed call is saved first.
            const int error = errno;
            ::close(listenFd);
            throw std::system_error(error, std::generic_category(), "listen on " + options.address);
        }
        port = ntohs(address.sin_port);
        wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd < 0) {
            ::close(listenFd);
            throwErrno("eventfd");
        }
        // Started last: run() uses both descriptors at once, and a later throw would destroy a
        // joinable std::thread, which ends the process.
        thread = std::thread([this] { run(); });
    }

    ~Impl()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            if (clientFd >= 0)
                ::shutdown(clientFd, SHUT_RDWR); // ends a write that a silent client blocks
        }
        // stopping is set before the wake-up so that the thread sees it, and the descriptors are
        // closed only after join(), when nothing polls them any more.
        wake();
        thread.join();
        ::close(listenFd);
        ::close(wakeFd);
    }

    // Adds one to the eventfd's counter. Several wake-ups may merge into one, which is enough
    // because flush() works through the queue rather than taking one entry.
    void wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
    }

    void drainWake()
    {
        uint64_t count;
        [[maybe_unused]] const ssize_t read = ::read(wakeFd, &count, sizeof count);
    }

    void run()
    {
        for (;;) {
            {
                // A connection may have taken the wake-up that asked to stop.
                std::lock_guard lock(mutex);
                if (stopping)
                    return;
            }
            pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents)
                drainWake();
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    serve(fd);
            }
        }
    }

    /// Sends the end of the stream and waits, bounded, for the client's: closing a socket with unread
    /// bytes would reset the connection, and the client must see a plain end of stream.
    void endGracefully(int fd)
    {
        ::shutdown(fd, SHUT_WR);
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd readable{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&readable, 1, int(left.count())) <= 0)
                return;
            char chunk[4096];
            if (::recv(fd, chunk, sizeof chunk, 0) <= 0)
                return;
        }
    }

    // Records the reason but sends nothing and leaves the ending of the connection to the caller,
    // which returns false.
    void refuse(const std::string& why)
    {
        std::lock_guard lock(mutex);
        refusedThisConnection = true;
        lastError = why;
        if (!loggedIn)
            logins.emplace_back(std::nullopt);
        changed.notify_all();
    }

    /// One connection, from the challenge to its end.
    void serve(int fd)
    {
        {
            std::lock_guard lock(mutex);
            clientFd = fd;
            refusedThisConnection = false;
            isConnected = true;
            loggedIn = false;
            closeRequested = false;
            ++connections;
            // The destructor may have run its shutdown before clientFd was set and so found
            // nothing to shut down; this does it in its place.
            if (stopping)
                ::shutdown(fd, SHUT_RDWR);
            changed.notify_all();
        }
        GameFrameCodec codec;
        codec.enableChecksum();
        bool loginDone = false;
        std::string challenge = options.firstPayload.value_or([this] {
            std::string record;
            le::u16(record, 0x1F);
            le::u32(record, options.challengeTimestamp);
            le::u8(record, options.challengeRandom);
            std::string payload;
            le::u16(payload, uint16_t(record.size()));
            return payload + record;
        }());
        // Raw bytes queued before the client came go out behind the challenge.
        bool open = writeAll(fd, codec.seal(challenge)) && flush(fd, codec);

        std::string received;
        bool clientEnded = false;
        while (open) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                break;
            if (fds[1].revents) {
                // Drained before flushing: an entry queued after this raises the counter again,
                // while draining afterwards could swallow the wake-up of an entry flush() had not
                // seen.
                drainWake();
                open = flush(fd, codec);
            }
            if (open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                char chunk[4096];
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    clientEnded = true;
                    break;
                }
                received.append(chunk, std::size_t(n));
                open = readFrames(fd, received, codec, loginDone);
            }
        }
        {
            std::lock_guard lock(mutex);
            if (!loginDone && !refusedThisConnection) {
                lastError = "the connection ended before a login";
                logins.emplace_back(std::nullopt);
            }
            isConnected = false;
            loggedIn = false;
            // What was not sent belongs to this connection and must not reach the next client.
            outgoing.clear();
            changed.notify_all();
        }
        if (!clientEnded)
            endGracefully(fd);
        // close() and the reset of clientFd share the lock so that the destructor cannot shut down
        // a descriptor number that is already closed or reused.
        std::lock_guard lock(mutex);
        ::close(fd);
        clientFd = -1;
    }

    /// Handles every complete frame in `received`; false when the connection is to end.
    bool readFrames(int fd, std::string& received, GameFrameCodec& codec, bool& loginDone)
    {
        while (received.size() >= 2) {
            const std::size_t length = uint8_t(received[0]) | std::size_t(uint8_t(received[1])) << 8;
            // One recv() may bring part of a frame or several. An incomplete one stays in received
            // for the next call: a length of 9 needs 11 bytes in all.
            if (received.size() < 2 + length)
                return true;
            const std::string body = received.substr(2, length);
            received.erase(0, 2 + length);
            std::string error;
            const std::optional<std::string> payload = codec.open(body, &error);
            if (!payload) {
                refuse((loginDone ? "request frame refused: " : "login frame refused: ") + error);
                return false;
            }
            if (!loginDone) {
                std::optional<LoginPacket> login = LoginPacket::parse(*payload, key, &error);
                if (!login) {
                    refuse(error);
                    return false;
                }
                // The login must repeat the timestamp and random byte of the options, even when
                // firstPayload replaced the challenge.
                if (login->challengeTimestamp != options.challengeTimestamp ||
                    login->challengeRandom != options.challengeRandom) {
                    refuse("the login answers another challenge");
                    return false;
                }
                loginDone = true;
                codec.enableXtea(login->xteaKey);
                if (options.onLogin) {
                    // What the hook sends goes out before what the test queued while waiting.
                    std::deque<Outgoing> held;
                    {
                        std::lock_guard lock(mutex);
                        held.swap(outgoing);
                    }
                    // Called without the lock, because the hook's send() calls take the same
                    // mutex. With A queued earlier and B sent by the hook, the client gets B, then
                    // A.
                    try {
                        options.onLogin(owner, *login);
                    } catch (const std::exception& error) {
                        refuse(std::string("the login hook failed: ") + error.what());
                        return false;
                    }
                    std::lock_guard lock(mutex);
                    outgoing.insert(outgoing.end(), held.begin(), held.end());
                }
                {
                    std::lock_guard lock(mutex);
                    loggedIn = true;
                    logins.emplace_back(std::move(login));
                    changed.notify_all();
                }
                if (!flush(fd, codec))
                    return false;
                continue;
            }
            if (payload->size() < 2) {
                refuse("request frame without an opcode");
                return false;
            }
            ClientRequest request{uint16_t(uint8_t((*payload)[0]) | uint8_t((*payload)[1]) << 8), payload->substr(2)};
            const bool ping = request.opcode == 0x1D;
            const bool logout = request.opcode == 0x14;
            {
                std::lock_guard lock(mutex);
                requests.push_back(request);
                if (ping && options.answerPings)
                    outgoing.push_back({false, ServerMessage().pingBack().bytes()});
                changed.notify_all();
            }
            if (options.onRequest) {
                try {
                    options.onRequest(owner, request);
                } catch (const std::exception& error) {
                    refuse(std::string("the request hook failed: ") + error.what());
                    return false;
                }
            }
            if (((ping && options.answerPings) || options.onRequest) && !flush(fd, codec))
                return false;
            if (logout && options.closeOnLogout)
                return false;
        }
        return true;
    }

    /// Writes what may go out now; false when the connection is to end.
    bool flush(int fd, const GameFrameCodec& codec)
    {
        std::unique_lock lock(mutex);
        if (stopping)
            return false;
        // A message needs the login's key, so one queued earlier waits here, and raw bytes queued
        // behind it wait too, since the queue order is kept.
        while (!outgoing.empty() && (outgoing.front().raw || loggedIn)) {
            Outgoing next = std::move(outgoing.front());
            outgoing.pop_front();
            // Unlocked while writing: a client that does not read can block send() for long, and
            // the test's calls and the destructor need the mutex meanwhile.
            lock.unlock();
            if (!writeAll(fd, next.raw ? next.bytes : codec.seal(next.bytes)))
                return false;
            lock.lock();
        }
        // Entries queued before closeConnection() go out first; messages still held back for a
        // missing login are dropped with the connection.
        return !closeRequested;
    }

    // `ready` runs with the mutex held and is tested before the deadline, so a timeout of zero
    // still succeeds when the condition already holds. With a pump, the lock is dropped so that
    // the pump may call into the server, and the wait is cut to 1 ms so that it runs often;
    // without one the thread sleeps until notified or out of time.
    bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout, const Pump& pump)
    {
        const auto deadline = Clock::now() + timeout;
        std::unique_lock lock(mutex);
        while (!ready()) {
            if (Clock::now() >= deadline)
                return false;
            if (pump) {
                lock.unlock();
                pump();
                lock.lock();
                if (!ready())
                    changed.wait_for(lock, std::chrono::milliseconds(1));
            } else {
                changed.wait_until(lock, deadline);
            }
        }
        return true;
    }
};

GameTestServer::GameTestServer() : GameTestServer(Options{}) {}

GameTestServer::GameTestServer(Options options) : m_impl(std::make_unique<Impl>(*this, std::move(options))) {}

GameTestServer::~GameTestServer() = default;

uint16_t GameTestServer::port() const
{
    return m_impl->port;
}

const GameTestServer::Options& GameTestServer::options() const
{
    return m_impl->options;
}

void GameTestServer::send(const ServerMessage& message)
{
    // Refused here, on the caller's thread: the server's thread must not throw.
    const std::size_t encrypted = (2 + message.bytes().size() + 7) / 8 * 8;
    // Counts the length field, payload, padding and four checksum bytes: 65,526 payload bytes give
    // 65,528 + 4 = 65,532 and fit, one more gives 65,540.
    if (4 + encrypted > 0xFFFF)
        throw std::length_error("the message does not fit one frame");
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->outgoing.push_back({false, message.bytes()});
    }
    m_impl->wake();
}

void GameTestServer::sendRaw(const std::string& bytes)
{
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->outgoing.push_back({true, bytes});
    }
    m_impl->wake();
}

void GameTestServer::closeConnection()
{
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->closeRequested = true;
    }
    m_impl->wake();
}

// An empty result means either that time ran out or that a connection failed before its login; in
// the second case lastError() holds the reason.
std::optional<LoginPacket> GameTestServer::waitForLogin(std::chrono::milliseconds timeout, const Pump& pump)
{
    if (!m_impl->waitUntil([this] { return !m_impl->logins.empty(); }, timeout, pump))
        return std::nullopt;
    std::lock_guard lock(m_impl->mutex);
    std::optional<LoginPacket> login = std::move(m_impl->logins.front());
    m_impl->logins.pop_front();
    return login;
}

std::optional<ClientRequest> GameTestServer::nextRequest(std::chrono::milliseconds timeout, const Pump& pump)
{
    if (!m_impl->waitUntil([this] { return !m_impl->requests.empty(); }, timeout, pump))
        return std::nullopt;
    // waitUntil() has released the lock by now, so the front entry is sure to be there only while
    // a single thread takes requests.
    std::lock_guard lock(m_impl->mutex);
    ClientRequest request = std::move(m_impl->requests.front());
    m_impl->requests.pop_front();
    return request;
}

// Requests with other opcodes are taken from the queue and discarded. They share one deadline, and
// once it has passed, the timeout of zero still lets requests already queued be searched.
std::optional<ClientRequest> GameTestServer::nextRequest(uint16_t opcode, std::chrono::milliseconds timeout,
                                                         const Pump& pump)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        std::optional<ClientRequest> request = nextRequest(std::max(left, std::chrono::milliseconds(0)), pump);
        if (!request || request->opcode == opcode)
            return request;
    }
}

// Before the first connection the server is not connected either, so the count keeps that state
// from passing as a disconnect.
bool GameTestServer::waitForDisconnect(std::chrono::milliseconds timeout, const Pump& pump)
{
    return m_impl->waitUntil([this] { return m_impl->connections > 0 && !m_impl->isConnected; }, timeout, pump);
}

bool GameTestServer::waitForConnections(int count, std::chrono::milliseconds timeout, const Pump& pump)
{
    return m_impl->waitUntil([this, count] { return m_impl->connections >= count; }, timeout, pump);
}

// Copies the queue without taking from it, so nextRequest() still returns the same entries.
std::vector<ClientRequest> GameTestServer::pendingRequests() const
{
    std::lock_guard lock(m_impl->mutex);
    return {m_impl->requests.begin(), m_impl->requests.end()};
}

int GameTestServer::connectionCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->connections;
}

bool GameTestServer::connected() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->isConnected;
}

std::string GameTestServer::lastError() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->lastError;
}
