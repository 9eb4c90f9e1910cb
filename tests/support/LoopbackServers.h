#pragma once

#include "support/TestCertificates.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// Servers for network tests, each on its own threads, listening on a loopback address (127.0.0.1
/// unless told otherwise), plain or over TLS. Every connection runs on a thread of its own with
/// blocking I/O; stopping the server (its destructor) shuts every socket down and joins the threads,
/// so a server left waiting in a test's script ends with the test.

struct LoopbackServerCore;

/// An HTTP/1.1 server whose answers are scripted by the test as raw bytes, written in pieces with a
/// pause before each, then the connection is closed.
class LoopbackHttpServer
{
public:
    struct Request
    {
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> fields; ///< in the order received
        std::string body;
    };
    struct Piece
    {
        std::string bytes;
        int delayMs = 0; ///< pause before the bytes are written
    };
    using Handler = std::function<std::vector<Piece>(const Request&)>;

    explicit LoopbackHttpServer(Handler handler, std::optional<TlsIdentity> tls = {},
                                const std::string& address = "127.0.0.1");
    ~LoopbackHttpServer();

    uint16_t port() const;
    /// "http://127.0.0.1:<port>" + path, or https over TLS; `host` replaces the address.
    std::string url(const std::string& path, const std::string& host = {}) const;
    std::vector<Request> requests() const;

    /// A complete response with a Content-Length.
    static std::string response(int status, const std::string& body, const std::string& extraFields = {});

private:
    std::unique_ptr<LoopbackServerCore> m_core;
};

/// A websocket server with one behaviour for every connection.
class LoopbackWebsocketServer
{
public:
    enum class Mode
    {
        Echo,         ///< sends every message back as it came (text or binary)
        Silent,       ///< accepts and then never sends anything
        CloseFrame,   ///< accepts and sends a close frame at once
        RefuseUpgrade ///< answers the upgrade request with 403
    };

    explicit LoopbackWebsocketServer(Mode mode, std::optional<TlsIdentity> tls = {},
                                     const std::string& address = "127.0.0.1");
    ~LoopbackWebsocketServer();

    uint16_t port() const;
    std::string url(const std::string& path, const std::string& host = {}) const;
    /// Messages received so far, on every connection.
    std::vector<std::string> received() const;

private:
    std::unique_ptr<LoopbackServerCore> m_core;
};

/// The first address a name resolves to, as the clients under test would connect to it.
std::string firstResolvedAddress(const std::string& name);
