/*
 * Runs RichPresence against a Unix socket server living in the same process and checks the frames
 * it sends. The fixture points XDG_RUNTIME_DIR at a temporary folder, where the fake client binds
 * its socket before the presence is expected to find it. A frame is an eight-byte header, opcode
 * then payload length, followed by JSON. The handshake comes first with opcode 0, and commands
 * follow with opcode 1. Everything happens on one thread, so the tests rely on the kernel to hold
 * connections and bytes until they are read.
 */
#include "framework/app/RichPresence.h"

#include "support/TempDir.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

/// A stand-in chat client: listens on "discord-ipc-0" in a temporary runtime folder and reads frames.
class FakeChatClient
{
public:
    explicit FakeChatClient(const std::filesystem::path& folder)
    {
        m_listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (folder / "discord-ipc-0").string();
        // The address was zeroed and one byte is held back, so the path stays terminated; a path
        // too long for sun_path would be cut short.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // Once the socket listens, the kernel completes a connection by itself, so the presence
        // can connect before readFrame() accepts it.
        EXPECT_EQ(listen(m_listener, 1), 0);
    }
    ~FakeChatClient()
    {
        if (m_peer >= 0)
            close(m_peer);
        close(m_listener);
    }

    /// The next frame as (opcode, JSON), waiting at most two seconds.
    std::pair<uint32_t, nlohmann::json> readFrame()
    {
        // The connection is accepted on the first read and then kept, so a later call carries on
        // in the same stream. The poll comes first because accept() alone would block forever if
        // nobody connected.
        if (m_peer < 0) {
            pollfd waiting{m_listener, POLLIN, 0};
            if (poll(&waiting, 1, 2000) != 1)
                return {~0u, {}};
            m_peer = accept(m_listener, nullptr, nullptr);
        }
        uint8_t header[8];
        if (!readExactly(header, sizeof(header)))
            return {~0u, {}};
        // Both numbers are little-endian. The top byte is widened to uint32_t before its shift,
        // since a byte promotes to int and a value of 128 or more would reach the sign bit.
        const uint32_t opcode = header[0] | header[1] << 8 | header[2] << 16 | uint32_t(header[3]) << 24;
        const uint32_t length = header[4] | header[5] << 8 | header[6] << 16 | uint32_t(header[7]) << 24;
        std::string payload(length, '\0');
        if (!readExactly(payload.data(), length))
            return {~0u, {}};
        return {opcode, nlohmann::json::parse(payload)};
    }

    /// The client reads what it is sent without waiting on it.
    void reply(const std::string& text) { send(m_peer, text.data(), text.size(), MSG_NOSIGNAL); }

private:
    // A stream socket may deliver a frame in pieces, so this loops until size bytes have arrived.
    // A timeout, an error or a closed peer returns false, which readFrame() turns into the opcode
    // ~0u that no test expects.
    bool readExactly(void* target, size_t size)
    {
        auto* bytes = static_cast<char*>(target);
        while (size > 0) {
            pollfd waiting{m_peer, POLLIN, 0};
            if (poll(&waiting, 1, 2000) != 1)
                return false;
            const ssize_t got = recv(m_peer, bytes, size, 0);
            if (got <= 0)
                return false;
            bytes += got;
            size -= size_t(got);
        }
        return true;
    }

    int m_listener = -1;
    // Stays -1 until readFrame() accepts a connection, so reply() needs an earlier successful
    // read.
    int m_peer = -1;
};

class RichPresenceTest : public ::testing::Test
{
protected:
    // Set before the test body runs, so that a presence created there looks for the socket in this
    // test's folder.
    void SetUp() override { setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); }
    TempDir runtime;
};

TEST_F(RichPresenceTest, SendsTheHandshakeThenTheActivity)
{
    FakeChatClient chat(runtime.path());
    RichPresence presence;
    presence.init("191061906190619061");
    auto [opcode, handshake] = chat.readFrame();
    EXPECT_EQ(opcode, 0u);
    EXPECT_EQ(handshake["v"], 1);
    EXPECT_EQ(handshake["client_id"], "191061906190619061");

    // The length 10 is given because the text holds zero bytes: opcode 1, payload length 2, then
    // the two bytes of "{}".
    chat.reply(std::string("\x01\0\0\0\x02\0\0\0{}", 10));
    presence.update("Exploring the caves", "Level 42", 1700000000);
    auto [frameOpcode, command] = chat.readFrame();
    EXPECT_EQ(frameOpcode, 1u);
    EXPECT_EQ(command["cmd"], "SET_ACTIVITY");
    EXPECT_EQ(command["args"]["pid"], int(getpid()));
    const auto& activity = command["args"]["activity"];
    EXPECT_EQ(activity["details"], "Exploring the caves");
    EXPECT_EQ(activity["state"], "Level 42");
    EXPECT_EQ(activity["timestamps"]["start"], 1700000000);
    EXPECT_EQ(activity["assets"]["large_image"], "clienticon");

    presence.clear();
    auto [clearOpcode, clearCommand] = chat.readFrame();
    EXPECT_EQ(clearOpcode, 1u);
    EXPECT_EQ(clearCommand["cmd"], "SET_ACTIVITY");
    // Clearing sends the same command with the activity left out, not an empty one.
    EXPECT_FALSE(clearCommand["args"].contains("activity"));
}

TEST_F(RichPresenceTest, WithoutAChatClientNothingHappensAndALaterOneIsFound)
{
    RichPresence presence;
    presence.init("191061906190619061");
    presence.update("details", "state", 1);
    presence.clear();

    FakeChatClient chat(runtime.path());
    presence.update("later", "found", 2);
    // The handshake arrives only now, which shows that update() connects again after init() found
    // nobody.
    EXPECT_EQ(chat.readFrame().first, 0u);
    auto [opcode, command] = chat.readFrame();
    EXPECT_EQ(opcode, 1u);
    EXPECT_EQ(command["args"]["activity"]["details"], "later");
}

TEST_F(RichPresenceTest, AChatClientThatWentAwayIsDroppedQuietly)
{
    auto chat = std::make_unique<FakeChatClient>(runtime.path());
    RichPresence presence;
    presence.init("191061906190619061");
    EXPECT_EQ(chat->readFrame().first, 0u);
    // Closes both sockets, but a bound socket's file outlives them, so it is unlinked separately.
    chat.reset();
    unlink((runtime.path() / "discord-ipc-0").c_str());
    presence.update("details", "state", 1);
    presence.update("details", "state", 1);
    // Getting here is the check: writing to a closed socket raises SIGPIPE by default, which would
    // end the process.
    SUCCEED();
}

} // namespace
