#include "framework/app/RichPresence.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

enum Opcode : uint32_t
{
    Handshake = 0,
    Frame = 1,
    Close = 2,
};

/// The folders a chat client puts its socket in, in the order it is looked for.
std::string socketFolder()
{
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return "/tmp";
}

int connectTo(const std::string& path)
{
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path))
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    // From here on the client never waits for the chat client: a full socket drops the update.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

} // namespace

RichPresence::RichPresence() = default;

RichPresence::~RichPresence()
{
    shutdown();
}

void RichPresence::init(const std::string& applicationId)
{
    m_applicationId = applicationId;
    ensureConnected();
}

void RichPresence::shutdown()
{
    if (m_socket >= 0)
        sendFrame(Close, nlohmann::json{{"v", 1}, {"client_id", m_applicationId}}.dump());
    disconnect();
}

bool RichPresence::ensureConnected()
{
    if (m_socket >= 0)
        return true;
    if (m_applicationId.empty())
        return false;
    const std::string folder = socketFolder();
    for (int i = 0; i < 10 && m_socket < 0; ++i)
        m_socket = connectTo(folder + "/discord-ipc-" + std::to_string(i));
    if (m_socket < 0)
        return false;
    if (!sendFrame(Handshake, nlohmann::json{{"v", 1}, {"client_id", m_applicationId}}.dump())) {
        disconnect();
        return false;
    }
    return true;
}

void RichPresence::update(const std::string& details, const std::string& state, int64_t startTime)
{
    drainReplies();
    if (!ensureConnected())
        return;
    nlohmann::json activity = {{"timestamps", {{"start", startTime}}}, {"assets", {{"large_image", "clienticon"}}}};
    if (!state.empty())
        activity["state"] = state;
    if (!details.empty())
        activity["details"] = details;
    const nlohmann::json command = {{"cmd", "SET_ACTIVITY"},
                                    {"args", {{"pid", int(getpid())}, {"activity", activity}}},
                                    {"nonce", std::to_string(++m_nonce)}};
    sendFrame(Frame, command.dump());
}

void RichPresence::clear()
{
    drainReplies();
    if (!ensureConnected())
        return;
    const nlohmann::json command = {
        {"cmd", "SET_ACTIVITY"}, {"args", {{"pid", int(getpid())}}}, {"nonce", std::to_string(++m_nonce)}};
    sendFrame(Frame, command.dump());
}

bool RichPresence::sendFrame(uint32_t opcode, const std::string& payload)
{
    // Frames are the opcode and the payload length (both little-endian 32-bit), then the JSON text.
    std::string frame(8, '\0');
    const uint32_t length = uint32_t(payload.size());
    for (int i = 0; i < 4; ++i) {
        frame[i] = char((opcode >> (8 * i)) & 0xFF);
        frame[4 + i] = char((length >> (8 * i)) & 0xFF);
    }
    frame += payload;
    const ssize_t written = send(m_socket, frame.data(), frame.size(), MSG_NOSIGNAL);
    if (written == ssize_t(frame.size()))
        return true;
    // A partial frame would corrupt the stream; a closed or stuck peer is dropped and reconnected later.
    disconnect();
    return false;
}

void RichPresence::drainReplies()
{
    // The chat client answers every frame; nobody here needs the answers, but unread they would fill
    // the socket. A closed peer shows as end of file.
    std::array<char, 4096> buffer;
    while (m_socket >= 0) {
        const ssize_t got = recv(m_socket, buffer.data(), buffer.size(), 0);
        if (got > 0)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        disconnect();
    }
}

void RichPresence::disconnect()
{
    if (m_socket >= 0)
        close(m_socket);
    m_socket = -1;
}
