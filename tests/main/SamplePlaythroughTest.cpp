#include "SampleWindow.h"

#include "support/ChildProcess.h"
#include "support/PumpUntil.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

#include <X11/keysym.h>

#include <chrono>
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

// A newcomer's first minutes in the sample world: logs in through the login window, walks with the
// keys and with a click, opens the chest, talks, logs out back to the login window and closes the window.
TEST_P(SamplePlaythroughTest, LogsInWalksOpensTheChestTalksAndLogsOut)
{
    TempDir temp;
    const fs::path work = copySampleFolder(temp);
    XvfbServer xvfb;
    SampleServer server(temp.path());
    ASSERT_NE(server.port(), 0) << server.process().output() << server.process().errors();
    ChildProcess velmora(GetParam().path, {"--world", "127.0.0.1:" + std::to_string(server.port())}, work);
    ASSERT_TRUE(velmora.waitForOutput("Sample: the login window is shown", 60s))
        << velmora.output() << velmora.errors();
    const SampleWindow window;
    ASSERT_TRUE(window.isShown());
    ASSERT_EQ(window.waitFor({{{21, 21}, kFrameCorner}}), "");
    window.saveScreenshot(screenshot("1-login"));

    // A wrong password is refused and said so; the password shows nowhere in the log.
    window.logIn("sample", "wrongpass42");
    ASSERT_TRUE(velmora.waitForOutput("Sample: the login failed: Wrong account or password.", 60s))
        << velmora.output() << velmora.errors();
    window.logIn("sample", "sample");
    ASSERT_TRUE(velmora.waitForOutput("Sample: Sample Knight stands at (120, 120, 7)", 60s))
        << velmora.output() << velmora.errors();
    // The chest stands two squares east and two north of the character.
    ASSERT_EQ(window.waitFor({{lockPixel(squareAt(2, -2)), kChestLock}}), "") << velmora.output();
    window.saveScreenshot(screenshot("2-game"));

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
    window.saveScreenshot(screenshot("3-walked"));

    // A right click on the chest opens it in the container window.
    window.click(squareAt(1, 1).x + 16, squareAt(1, 1).y + 16, 3);
    ASSERT_TRUE(velmora.waitForOutput("Sample: the container \"Chest\" is open with 3 items", 60s))
        << velmora.output() << velmora.errors();
    EXPECT_EQ(window.waitFor({{{601, 161}, kTitledWindowCorner}}), "");

    // The talk line: what the character says comes back into the console.
    window.click(400, 587);
    window.typeText("hello there");
    window.type(XK_Return);
    ASSERT_TRUE(velmora.waitForOutput("Sample: the console shows \"Sample Knight: hello there\"", 60s))
        << velmora.output() << velmora.errors();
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
    window.saveScreenshot(screenshot("4-chest-and-talk"));
    // The README's picture of the sample, written again on request.
    if (const char* file = std::getenv("VELMORA_SAMPLE_SCREENSHOT"); file && GetParam().name == std::string("velmora"))
        window.saveScreenshot(file);

    // The keypad walks too (NumLock off), diagonals included: 1 is south-west, 8 north.
    window.type(XK_KP_End);
    ASSERT_TRUE(velmora.waitForOutput("Sample: Sample Knight walked to (120, 118, 7)", 60s))
        << velmora.output() << velmora.errors();
    window.type(XK_KP_Up);
    ASSERT_TRUE(velmora.waitForOutput("Sample: Sample Knight walked to (120, 117, 7)", 60s))
        << velmora.output() << velmora.errors();

    // Ctrl+L logs out; the login window comes back with its frame and icon.
    window.type(XK_l, true);
    ASSERT_TRUE(velmora.waitForOutput("Sample: left the world", 60s)) << velmora.output() << velmora.errors();
    EXPECT_EQ(window.waitFor({{{21, 21}, kFrameCorner}, {{48, 48}, {255, 204, 0}}}), "");
    window.saveScreenshot(screenshot("5-logged-out"));

    window.close();
    EXPECT_EQ(velmora.waitForExit(60s), 0) << velmora.output() << velmora.errors();
    const std::string out = velmora.output();
    EXPECT_THAT(out, HasSubstr("Sample: logging in to 127.0.0.1:" + std::to_string(server.port()) + " as sample"));
    EXPECT_THAT(out, Not(HasSubstr("wrongpass42")));
    EXPECT_THAT(out, Not(HasSubstr("[Error]")));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, SamplePlaythroughTest, ::testing::ValuesIn(kPlayedPrograms),
                         [](const ::testing::TestParamInfo<PlayedProgram>& info) {
                             return std::string(info.param.name);
                         });
