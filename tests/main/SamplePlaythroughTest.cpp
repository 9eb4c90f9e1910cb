#include "SampleWindow.h"

#include "support/ChildProcess.h"
#include "support/PumpUntil.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

#include <X11/keysym.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

const std::array<int, 3> kChestLock{240, 200, 60};
const std::array<int, 3> kFrameCorner{200, 160, 60};
const std::array<int, 3> kTitledWindowCorner{170, 132, 64};
/// The login window's line of problems, and the words said over the map.
const std::array<int, 3> kStatusRed{255, 128, 128};
const std::array<int, 3> kWordsYellow{255, 255, 0};

/// A square's top-left pixel in the window, `dx` and `dy` squares from the character's: the map starts at
/// (111, 121) and shows 15 by 11 squares of 32 pixels, the character on the square (7, 5).
Point squareAt(int dx, int dy)
{
    return {335 + 32 * dx, 281 + 32 * dy};
}

/// A pixel of the chest's lock on the square whose top-left is `square`.
Point lockPixel(Point square)
{
    return {square.x + 15, square.y + 16};
}

/// The project's test game server program serving the sample world on a free port of 127.0.0.1.
class SampleServer
{
public:
    explicit SampleServer(const fs::path& workingDir)
        : m_process(VELMORA_TEST_SERVER_PROGRAM, {"--port", "0"}, workingDir)
    {
        if (!m_process.waitForOutput("\n", 30s))
            return;
        const std::string out = m_process.output();
        const std::string prefix = "listening on 127.0.0.1:";
        if (const size_t at = out.find(prefix); at != std::string::npos)
            m_port = std::atoi(out.c_str() + at + prefix.size());
    }

    int port() const { return m_port; }
    ChildProcess& process() { return m_process; }

private:
    ChildProcess m_process;
    int m_port = 0;
};

/// A port of 127.0.0.1 that refuses connections for as long as it lives: bound, never listening.
class ClosedPort
{
public:
    ClosedPort() : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~ClosedPort() { ::close(m_socket); }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int port() const { return m_port; }

private:
    int m_socket;
    int m_port = 0;
};

/// Waits until the process's output, from `from` on, holds `text`.
bool waitForOutputAfter(ChildProcess& process, size_t from, const std::string& text, std::chrono::milliseconds limit)
{
    return pumpUntil([] {}, [&] { return process.output().find(text, from) != std::string::npos; }, limit, 20ms);
}

/// The sizes the game screen logs after its last change: the screen, the map widget, the console's width.
struct ScreenSizes
{
    int width = 0, height = 0, mapWidth = 0, mapHeight = 0, consoleWidth = 0;
};

ScreenSizes lastScreenSizes(const std::string& output)
{
    ScreenSizes sizes;
    const std::string prefix = "Sample: the game screen is ";
    if (const size_t at = output.rfind(prefix); at != std::string::npos)
        std::sscanf(output.c_str() + at + prefix.size(), "%dx%d: the map %dx%d, the console %d wide", &sizes.width,
                    &sizes.height, &sizes.mapWidth, &sizes.mapHeight, &sizes.consoleWidth);
    return sizes;
}

struct PlayedProgram
{
    const char* name;
    const char* path;
};

const PlayedProgram kPlayedPrograms[] = {{"velmora", VELMORA_PROGRAM}, {"velmora_gl", VELMORA_GL_PROGRAM}};

void PrintTo(const PlayedProgram& program, std::ostream* out)
{
    *out << program.name;
}

class SamplePlaythroughTest : public ::testing::TestWithParam<PlayedProgram>
{
protected:
    /// Where the test keeps what the window showed at each stage.
    fs::path screenshot(const std::string& stage) const
    {
        return fs::path(VELMORA_TEST_ARTIFACTS_DIR) /
               (std::string("playthrough-") + GetParam().name + "-" + stage + ".png");
    }
};

} // namespace

// A newcomer's first minutes in the sample world: finds the login window in the middle, types a world
// that does not answer and a wrong password with the keyboard alone and reads why each failed, logs in,
// walks with the keys and with a click, opens the chest, talks, makes the window larger, logs out and in
// again with the keyboard, and is told when the world goes away in the middle of the game.
TEST_P(SamplePlaythroughTest, LogsInWalksOpensTheChestTalksAndLogsOut)
{
    TempDir temp;
    const fs::path work = copySampleFolder(temp);
    XvfbServer xvfb;
    SampleServer server(temp.path());
    ASSERT_NE(server.port(), 0) << server.process().output() << server.process().errors();
    const std::string world = "127.0.0.1:" + std::to_string(server.port());
    ChildProcess velmora(GetParam().path, {"--world", world}, work);
    ASSERT_TRUE(velmora.waitForOutput("Sample: the login window is shown", 60s))
        << velmora.output() << velmora.errors();
    SampleWindow window;
    ASSERT_TRUE(window.isShown());
    const Point login = loginWindowAt();
    ASSERT_EQ(window.waitFor({{{login.x + 1, login.y + 1}, kFrameCorner}}), "");
    window.saveScreenshot(screenshot("1-login"));

    // The keyboard alone, from the account's field: Shift+Tab goes round to the world, Tab from there
    // round to the account and on to the password; nothing else takes the focus. A world that refuses the
    // connection is said so at once, in the login window's red.
    const ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    window.type(XK_Tab, ShiftMask);
    window.clearField();
    window.typeText("127.0.0.1:" + std::to_string(closed.port()));
    window.type(XK_Tab);
    window.typeText("sample");
    window.type(XK_Tab);
    window.typeText("wrongpass42");
    window.type(XK_Return);
    ASSERT_TRUE(
        velmora.waitForOutput("Sample: logging in to 127.0.0.1:" + std::to_string(closed.port()) + " as sample", 60s))
        << velmora.output() << velmora.errors();
    EXPECT_TRUE(velmora.waitForOutput("Sample: the login window shows \"Could not connect: Connection refused\"", 1s))
        << velmora.output();
    const auto statusShown = [&window](Point at) {
        return pumpUntil([] {}, [&] { return window.countPixels(at.x + 12, at.y + 140, 256, 18, kStatusRed) >= 20; },
                         30s, 20ms);
    };
    EXPECT_TRUE(statusShown(login));
    window.saveScreenshot(screenshot("2-refused"));

    // Tab from the password to the world, the right one this time: the world refuses the password, and
    // the window says what the world said.
    window.type(XK_Tab);
    window.clearField();
    window.typeText(world);
    window.type(XK_Return);
    ASSERT_TRUE(velmora.waitForOutput("Sample: the login window shows \"Wrong account or password.\"", 60s))
        << velmora.output() << velmora.errors();

    window.logIn("sample", "sample");
    ASSERT_TRUE(velmora.waitForOutput("Sample: Sample Knight stands at (120, 120, 7)", 60s))
        << velmora.output() << velmora.errors();
    // The chest stands two squares east and two north of the character.
    ASSERT_EQ(window.waitFor({{lockPixel(squareAt(2, -2)), kChestLock}}), "") << velmora.output();
    window.saveScreenshot(screenshot("3-game"));

    const std::pair<KeySym, const char*> steps[] = {
        {XK_Up, "(120, 119, 7)"}, {XK_Right, "(121, 119, 7)"}, {XK_Up, "(121, 118, 7)"}};
    for (const auto& [key, position] : steps) {
        window.type(key);
        ASSERT_TRUE(velmora.waitForOutput(std::string("Sample: Sample Knight walked to ") + position, 60s))
            << velmora.output() << velmora.errors();
    }
    // The view followed the character: the chest is now right beside it.
    EXPECT_EQ(window.waitFor({{lockPixel(squareAt(1, 0)), kChestLock}}), "");
    EXPECT_NE(window.pixel(lockPixel(squareAt(2, -2)).x, lockPixel(squareAt(2, -2)).y), kChestLock);

    // A click on the square above walks there along a found path.
    window.click(squareAt(0, -1).x + 16, squareAt(0, -1).y + 16);
    ASSERT_TRUE(velmora.waitForOutput("Sample: Sample Knight walked to (121, 117, 7)", 60s))
        << velmora.output() << velmora.errors();
    EXPECT_EQ(window.waitFor({{lockPixel(squareAt(1, 1)), kChestLock}}), "");

    // A right click on the chest opens it in the container window.
    window.click(squareAt(1, 1).x + 16, squareAt(1, 1).y + 16, 3);
    ASSERT_TRUE(velmora.waitForOutput("Sample: the container \"Chest\" is open with 3 items", 60s))
        << velmora.output() << velmora.errors();
    EXPECT_EQ(window.waitFor({{{601, 161}, kTitledWindowCorner}}), "");

    // The talk line: what the character says stands over it in the words' yellow (for three seconds),
    // and comes back into the console.
    window.click(400, 587);
    window.typeText("hello there");
    window.type(XK_Return);
    ASSERT_TRUE(velmora.waitForOutput("Sample: the console shows \"Sample Knight: hello there\"", 60s))
        << velmora.output() << velmora.errors();
    const Point character = squareAt(0, 0);
    EXPECT_TRUE(pumpUntil(
        [] {}, [&] { return window.countPixels(character.x - 80, character.y - 50, 192, 50, kWordsYellow) >= 40; }, 30s,
        20ms));
    window.saveScreenshot(screenshot("4-chest-and-talk"));

    // The keypad walks too (NumLock off): 2 is south. The words stay over the square they were said on,
    // just above the character's head, and its name reads on the grass between them and the head.
    window.type(XK_KP_Down);
    ASSERT_TRUE(velmora.waitForOutput("Sample: Sample Knight walked to (121, 118, 7)", 60s))
        << velmora.output() << velmora.errors();
    EXPECT_EQ(window.waitFor({{lockPixel(squareAt(1, 0)), kChestLock}}), "");
    // The README's picture of the sample, written again on request.
    if (const char* file = std::getenv("VELMORA_SAMPLE_SCREENSHOT"); file && GetParam().name == std::string("velmora"))
        window.saveScreenshot(file);
    EXPECT_TRUE(velmora.waitForOutput("Sample: the console shows \"You said: hello there\"", 60s));
    // Drawn: the console's second and third lines (11 pixels apart from (12, 486)) hold the labels' light
    // grey once the next frame is up; the row under its last line holds none.
    const std::array<int, 3> textGrey{221, 221, 221};
    const auto drawnLine = [&window, &textGrey](int y) {
        return pumpUntil([] {}, [&] { return window.countPixels(12, y, 300, 8, textGrey) >= 20; }, 30s, 20ms);
    };
    EXPECT_TRUE(drawnLine(497));
    EXPECT_TRUE(drawnLine(508));
    EXPECT_EQ(window.countPixels(12, 574, 300, 1, textGrey), 0);

    // A larger window: a larger map, the console along the whole bottom, the panels at the edges.
    ASSERT_TRUE(velmora.waitForOutput("Sample: the game screen is 800x600: ", 60s)) << velmora.output();
    const ScreenSizes small = lastScreenSizes(velmora.output());
    window.resize(1024, 768);
    ASSERT_TRUE(velmora.waitForOutput("Sample: the game screen is 1024x768: ", 60s)) << velmora.output();
    const ScreenSizes large = lastScreenSizes(velmora.output());
    EXPECT_GT(large.mapWidth, small.mapWidth);
    EXPECT_GT(large.mapHeight, small.mapHeight);
    EXPECT_EQ(small.consoleWidth, 800 - 16);
    EXPECT_EQ(large.consoleWidth, 1024 - 16);
    // Drawn so: the map's black frame at its new right edge, and where the old map ended its grass goes
    // on; the console (y 650 to 743) dark up to its border 3 pixels from its right end at 1015; the
    // container window at the right edge.
    const std::array<int, 3> consoleDark{22, 24, 30};
    EXPECT_EQ(window.waitFor({{{110 + large.mapWidth - 1, 300}, {0, 0, 0}},
                              {{1012, 653}, consoleDark},
                              {{1024 - 8 - 192 + 1, 161}, kTitledWindowCorner}}),
              "");
    EXPECT_NE(window.pixel(591, 300), (std::array<int, 3>{0, 0, 0}));
    window.saveScreenshot(screenshot("5-larger"));

    // Diagonals too: the keypad's 7 walks north-west.
    window.type(XK_KP_Home);
    ASSERT_TRUE(velmora.waitForOutput("Sample: Sample Knight walked to (120, 117, 7)", 60s))
        << velmora.output() << velmora.errors();

    // Ctrl+L logs out; the login window comes back in the middle with its frame and icon, and nothing to
    // complain about.
    const Point largeLogin = loginWindowAt(1024, 768);
    size_t mark = velmora.output().size();
    window.type(XK_l, ControlMask);
    ASSERT_TRUE(waitForOutputAfter(velmora, mark, "Sample: the login window is shown", 60s))
        << velmora.output() << velmora.errors();
    EXPECT_EQ(window.waitFor({{{largeLogin.x + 1, largeLogin.y + 1}, kFrameCorner},
                              {{largeLogin.x + 28, largeLogin.y + 28}, {255, 204, 0}}}),
              "");
    EXPECT_EQ(window.countPixels(largeLogin.x + 12, largeLogin.y + 140, 256, 18, kStatusRed), 0);
    EXPECT_EQ(velmora.output().find("Sample: the login window shows", mark), std::string::npos);

    // In again with the keyboard alone: the account, Tab, the password, Enter.
    window.typeText("sample");
    window.type(XK_Tab);
    window.typeText("sample");
    window.type(XK_Return);
    ASSERT_TRUE(waitForOutputAfter(velmora, mark, "Sample: the game screen is shown", 60s))
        << velmora.output() << velmora.errors();

    // The world goes away in the middle of the game: back at the login window, which says so.
    mark = velmora.output().size();
    server.process().signal(SIGTERM);
    ASSERT_TRUE(waitForOutputAfter(velmora, mark, "Sample: the login window shows \"", 60s))
        << velmora.output() << velmora.errors();
    EXPECT_TRUE(statusShown(largeLogin));
    window.saveScreenshot(screenshot("6-world-gone"));

    window.close();
    EXPECT_EQ(velmora.waitForExit(60s), 0) << velmora.output() << velmora.errors();
    const std::string out = velmora.output();
    EXPECT_THAT(out, HasSubstr("Sample: logging in to " + world + " as sample"));
    EXPECT_THAT(out, Not(HasSubstr("wrongpass42")));
    EXPECT_THAT(out, Not(HasSubstr("[Error]")));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, SamplePlaythroughTest, ::testing::ValuesIn(kPlayedPrograms),
                         [](const ::testing::TestParamInfo<PlayedProgram>& info) {
                             return std::string(info.param.name);
                         });
