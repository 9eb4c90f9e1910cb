// velmora_test_server: the tests' game server as a program, for running the client against a small
// world by hand. It accepts any account, logs the character in at a position, sends a floor of
// ground around it, walks the character where it is asked to, answers pings and ends the connection
// at a logout, one connection after another, until interrupted.

#include "support/GameTestServer.h"
#include "support/TestWorld.h"

#include <fmt/format.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

template <typename Number> std::optional<Number> parseNumber(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<WirePosition> parsePosition(std::string_view text)
{
    const auto first = text.find(',');
    const auto second = first == std::string_view::npos ? first : text.find(',', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const auto x = parseNumber<uint16_t>(text.substr(0, first));
    const auto y = parseNumber<uint16_t>(text.substr(first + 1, second - first - 1));
    const auto z = parseNumber<uint8_t>(text.substr(second + 1));
    if (!x || !y || !z || *z > 15)
        return std::nullopt;
    return WirePosition{*x, *y, *z};
}

int usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--port N] [--name NAME] [--position X,Y,Z] [--ground ITEM_ID] [--key PEM]\n"
                 "  --port      port on 127.0.0.1 to listen on (default 7172; 0 picks a free one)\n"
                 "  --name      character name to log in (default: the name the client asks for)\n"
                 "  --position  where the character stands (default 100,100,7)\n"
                 "  --ground    item id of the floor around it (default 100)\n"
                 "  --key       RSA private key matching the client's modulus (default: the test key)\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    GameTestServer::Options options;
    options.port = 7172;
    options.answerPings = true;
    options.closeOnLogout = true;
    TestWorld world;
    std::string name;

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
        } else if (arg == "--name") {
            name = value;
        } else if (arg == "--position") {
            const auto position = parsePosition(value);
            if (!position)
                return usage(argv[0]);
            world.position = *position;
        } else if (arg == "--ground") {
            const auto ground = parseNumber<uint16_t>(value);
            if (!ground)
                return usage(argv[0]);
            world.groundId = *ground;
        } else if (arg == "--key") {
            options.rsaKeyPath = value;
        } else {
            return usage(argv[0]);
        }
    }

    // The main thread waits for a signal; the server works on its own thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    options.onLogin = [&world, &name](GameTestServer& server, const LoginPacket& login) {
        const std::string character = name.empty() ? login.characterName : name;
        // The account and password are accepted unseen and never printed.
        std::printf("%s\n", fmt::format("login of \"{}\" at {},{},{}", character, world.position.x, world.position.y,
                                        world.position.z)
                                .c_str());
        std::fflush(stdout);
        server.send(world.loginSequence(character));
    };
    // The character walks wherever it is asked to; the world keeps where it went for the next login.
    options.onRequest = [&world](GameTestServer& server, const ClientRequest& request) {
        for (const ServerMessage& answer : world.answerWalk(request))
            server.send(answer);
    };
    try {
        GameTestServer server(options);
        std::printf("listening on 127.0.0.1:%u\n", unsigned(server.port()));
        std::fflush(stdout);
        int signal = 0;
        sigwait(&signals, &signal);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velmora_test_server: %s\n", error.what());
        return 1;
    }
    return 0;
}
