#pragma once

#include <cstdint>
#include <memory>
#include <string>

/// Shows what the player is doing in a locally running chat client, through its local IPC socket
/// ("discord-ipc-N" under $XDG_RUNTIME_DIR or the temporary folder). Nothing blocks and nothing is
/// reported: when no chat client listens, the presence is simply not shown, and the next update tries
/// to connect again.
class RichPresence
{
public:
    RichPresence();
    ~RichPresence();

    /// Connects (when a chat client listens) and sends the handshake for the application identifier.
    void init(const std::string& applicationId);
    void shutdown();

    /// Details line, state line, start time in seconds since the epoch; the large image is "clienticon".
    void update(const std::string& details, const std::string& state, int64_t startTime);
    void clear();

private:
    bool ensureConnected();
    bool sendFrame(uint32_t opcode, const std::string& payload);
    void drainReplies();
    void disconnect();

    std::string m_applicationId;
    int m_socket = -1;
    uint64_t m_nonce = 0;
};
