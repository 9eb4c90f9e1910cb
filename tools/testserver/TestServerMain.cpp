// velmora_test_server: the sample world (tests/support/SampleWorld) served to one client at a time
// on 127.0.0.1, for running the sample by hand (scripts/run --world). It takes only the sample's
// login, answers walks, talk and the chest, lets a few slimes wander, answers pings and ends the
// connection at a logout. It stops at SIGINT or SIGTERM, when its parent process ends, and, once a
// client has come and gone, when no client comes back within the linger time.

#include "support/GameTestServer.h"
#include "support/SampleWorld.h"

#include <fmt/format.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

template <typename Number> std::optional<Number> parseNumber(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

int usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--port N] [--linger SECONDS] [--key PEM]\n"
                 "  --port    port on 127.0.0.1 to listen on (default 7172; 0 picks a free one)\n"
                 "  --linger  after a client leaves, how long to wait for the next before stopping\n"
                 "            (default 10, enough to log in again after a logout)\n"
                 "  --key     RSA private key matching the client's modulus (default: the test key)\n",
                 program);
    return 2;
}

/// Waits up to `timeout` for SIGINT or SIGTERM; true when one came.
bool waitForStopSignal(const sigset_t& signals, std::chrono::milliseconds timeout)
{
    const timespec wait{time_t(timeout.count() / 1000), long(timeout.count() % 1000) * 1'000'000};
    return sigtimedwait(&signals, nullptr, &wait) > 0;
}

} // namespace

int main(int argc, char** argv)
{
    GameTestServer::Options options;
    options.port = 7172;
    options.answerPings = true;
    options.closeOnLogout = true;
    std::chrono::seconds linger = 10s;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return usage(argv[0]), 0;
        if (i + 1 >= argc)
            return usage(argv[0]);
        const std::string_view value = argv[++i];
        if (arg == "--port") {
            const auto port = parseNumber<uint16_t>(value);
            if (!port)
                return usage(argv[0]);
            options.port = *port;
        } else if (arg == "--linger") {
            const auto seconds = parseNumber<uint32_t>(value);
            if (!seconds)
                return usage(argv[0]);
            linger = std::chrono::seconds(*seconds);
        } else if (arg == "--key") {
            options.rsaKeyPath = value;
        } else {
            return usage(argv[0]);
        }
    }

    // The main thread waits for a signal and moves the slimes; the server works on its own thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A parent that dies without stopping the server (a killed script) stops it too.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        return 0;

    std::mutex worldMutex;
    SampleWorld world;
    bool inGame = false;

    options.onLogin = [&](GameTestServer& server, const LoginPacket& login) {
        std::lock_guard lock(worldMutex);
        const ServerMessage answer = world.login(login);
        inGame = world.accepts(login);
        // The account and password are never printed.
        if (inGame)
            std::printf("%s\n",
                        fmt::format("login of \"{}\" at {},{},{}", login.characterName, world.playerPosition().x,
                                    world.playerPosition().y, world.playerPosition().z)
                            .c_str());
        else
            std::printf("login refused\n");
        std::fflush(stdout);
        server.send(answer);
    };
    options.onRequest = [&](GameTestServer& server, const ClientRequest& request) {
        std::lock_guard lock(worldMutex);
        for (const ServerMessage& answer : world.answer(request))
            server.send(answer);
    };
    try {
        GameTestServer server(options);
        std::printf("listening on 127.0.0.1:%u\n", unsigned(server.port()));
        std::fflush(stdout);
        std::optional<Clock::time_point> idleSince;
        while (!waitForStopSignal(signals, 700ms)) {
            if (server.connected()) {
                idleSince.reset();
                std::lock_guard lock(worldMutex);
                if (inGame)
                    for (const ServerMessage& move : world.wander())
                        server.send(move);
                continue;
            }
            {
                std::lock_guard lock(worldMutex);
                inGame = false;
            }
            if (server.connectionCount() == 0)
                continue;
            if (!idleSince)
                idleSince = Clock::now();
            if (Clock::now() - *idleSince >= linger) {
                std::printf("the client left; stopping\n");
                std::fflush(stdout);
                break;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velmora_test_server: %s\n", error.what());
        return 1;
    }
    return 0;
}
