#pragma once

#include "framework/core/LuaObject.h"
#include "framework/net/declarations.h"

#include <cstdint>
#include <functional>
#include <memory>

/// Listens on 127.0.0.1 and hands an accepted peer over as a connection; the playback replays a
/// recording through it. The stream goes only to the peer the owner expects (`setExpectedPeer`):
/// any other local process that connects is closed and the server waits for the next peer.
class Server : public LuaObject
{
public:
    using AcceptCallback = std::function<void(const ConnectionPtr&)>;

    /// A listening server, or null after logging "Failed to initialize server: {}".
    static ServerPtr create(uint16_t port);

    /// Throws std::system_error when the port cannot be opened, bound or listened on.
    explicit Server(uint16_t port);
    ~Server() override;

    /// Accepts one peer: the callback then gets it as a connected connection.
    void acceptNext();
    void close();

    void setAcceptCallback(AcceptCallback callback) { m_acceptCallback = std::move(callback); }
    /// The connection whose local endpoint an accepted peer's address must be; until it has one
    /// (its connect started), every peer is refused.
    void setExpectedPeer(const ConnectionPtr& connection) { m_expectedPeer = connection; }

    bool isOpen() const { return m_open; }

private:
    struct Impl;

    void onAccept(const ConnectionPtr& connection, bool accepted);
    bool isExpectedPeer(const ConnectionPtr& connection) const;

    bool m_open = true;
    std::unique_ptr<Impl> m_impl;
    AcceptCallback m_acceptCallback;
    std::weak_ptr<Connection> m_expectedPeer;
};
