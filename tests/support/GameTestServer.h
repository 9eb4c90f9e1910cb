#pragma once

#include "support/ClientRequest.h"
#include "support/LoginPacket.h"
#include "support/ServerMessage.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// A game server for the tests, on a thread of its own, listening on 127.0.0.1 (port 0 unless told).
/// It serves one client connection at a time: sends the challenge, reads the login packet and opens
/// its RSA block with the test key, then switches to checksum and XTEA and exchanges scripted
/// messages both ways. The test queues server messages with `send` (held until the login is
/// accepted) and takes the decoded client requests with bounded waits.
///
/// The server runs on its own thread so that it keeps working while the test's thread sits inside the
/// client or inside a wait; the test sees its progress only through the waits below, which block on a
/// condition variable (no sleeps) and give up at their deadline. A test whose client runs on the same
/// thread passes a pump (for example the client's network poll), which the wait calls between checks.
class GameTestServer
{
public:
    using Pump = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    struct Options
    {
        uint16_t port = 0;
        std::string address = "127.0.0.1";
        uint32_t challengeTimestamp = 0x5E1F2A3B;
        uint8_t challengeRandom = 0x9C;
        /// Replaces the whole first payload (the inner length, the opcode and the fields), which goes out
        /// with the checksum on and the encryption off; for tests of a malformed first message.
        std::optional<std::string> firstPayload;
        /// Answer every ping request (0x1D) with a ping back (0x1E) on its own.
        bool answerPings = false;
        /// End the connection when the client asks to log out (0x14), as a world server does.
        bool closeOnLogout = false;
        /// Called on the server's thread when a login is accepted, before the queued messages go out;
        /// it may call `send`. Every connection is logged in this way.
        std::function<void(GameTestServer&, const LoginPacket&)> onLogin;
        /// Called on the server's thread with each request of a logged-in client, after it is queued for
        /// `nextRequest`; it may call `send` to answer (a world that moves the character, for example).
        std::function<void(GameTestServer&, const ClientRequest&)> onRequest;
        /// Where the private key comes from.
        std::string rsaKeyPath;
    };

    GameTestServer();
    explicit GameTestServer(Options options);
    ~GameTestServer();
    GameTestServer(const GameTestServer&) = delete;
    GameTestServer& operator=(const GameTestServer&) = delete;

    uint16_t port() const;
    const Options& options() const;

    /// Queues a message for the connection's client; before a login is accepted it waits for one.
    /// Throws std::length_error when the message cannot fit one frame.
    void send(const ServerMessage& message);
    /// Writes bytes to the socket as they are, outside any frame, once a client is connected.
    void sendRaw(const std::string& bytes);
    /// Closes the current connection (the queue of unsent messages is dropped).
    void closeConnection();

    /// The accepted login of the current or last connection; nullopt at the deadline or when the
    /// login was refused (`lastError` says why).
    std::optional<LoginPacket> waitForLogin(std::chrono::milliseconds timeout, const Pump& pump = {});
    /// The next request of the client, in order of arrival; nullopt at the deadline.
    std::optional<ClientRequest> nextRequest(std::chrono::milliseconds timeout, const Pump& pump = {});
    /// The next request with this opcode; earlier ones of other opcodes are dropped.
    std::optional<ClientRequest> nextRequest(uint16_t opcode, std::chrono::milliseconds timeout, const Pump& pump = {});
    /// True once the connection has ended (closed by the client or by the server).
    bool waitForDisconnect(std::chrono::milliseconds timeout, const Pump& pump = {});
    /// True once this many connections have been accepted.
    bool waitForConnections(int count, std::chrono::milliseconds timeout, const Pump& pump = {});

    /// Requests received but not yet taken by `nextRequest`.
    std::vector<ClientRequest> pendingRequests() const;
    int connectionCount() const;
    bool connected() const;
    /// Why the last login or frame was refused; empty when nothing was.
    std::string lastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
