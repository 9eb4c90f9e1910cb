#include "framework/util/point.h"

#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/GameTestServer.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"
#include "support/X11CloseRequest.h"
#include "support/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

/// The top-level window whose WM_NAME is `title`, if one exists.
std::optional<Window> findWindow(Display* display, const std::string& title)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (title == name)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

/// Waits until the window named `title` is mapped; the client maps it on its own connection, so the
/// server may see our query first.
std::optional<Window> waitForShownWindow(Display* display, const std::string& title)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const std::optional<Window> window = findWindow(display, title)) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, *window, &attributes) && attributes.map_state == IsViewable)
                return window;
        }
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

/// The pixel at (x, y) of the window as the X server shows it: red, green and blue.
std::array<int, 3> windowPixel(Display* display, Window window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return {-1, -1, -1};
    const unsigned long value = XGetPixel(image, 0, 0);
    const std::array<int, 3> rgb{int((value & image->red_mask) >> 16), int((value & image->green_mask) >> 8),
                                 int(value & image->blue_mask)};
    XDestroyImage(image);
    return rgb;
}

/// Waits until the window shows each colour at its point, within 2 per channel; the points that never
/// did, described.
std::string waitForPixels(Display* display, Window window,
                          const std::vector<std::pair<Point, std::array<int, 3>>>& probes)
{
    std::string missing;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    do {
        missing.clear();
        for (const auto& [at, expected] : probes) {
            const std::array<int, 3> actual = windowPixel(display, window, at.x, at.y);
            for (size_t i = 0; i < 3; ++i)
                if (std::abs(actual[i] - expected[i]) > 2) {
                    missing += "(" + std::to_string(at.x) + ", " + std::to_string(at.y) + ") is " +
                               std::to_string(actual[0]) + " " + std::to_string(actual[1]) + " " +
                               std::to_string(actual[2]) + "; ";
                    break;
                }
        }
        if (missing.empty())
            break;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return missing;
}

/// A copy of the generated sample folder, so that the client's log and anything it writes stay out of
/// the build tree, with a home of its own.
fs::path copySampleFolder(const TempDir& temp)
{
    const fs::path work = temp.path() / "sample";
    const fs::path home = temp.path() / "home";
    fs::copy(VELMORA_SAMPLE_DIR, work, fs::copy_options::recursive);
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    setenv("VELMORA_NO_DIALOGS", "1", 1);
    return work;
}

/// Closes the sample's window as its close button would.
void closeSampleWindow()
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const std::optional<Window> window = waitForShownWindow(display, "Velmora sample");
    ASSERT_TRUE(window);
    sendCloseRequest(display, *window);
    XCloseDisplay(display);
}

} // namespace

/// One of the two programs, and how it names itself and its GL in the log.
struct Program
{
    const char* name;
    const char* path;
    /// The application's name and build, as the sample logs them.
    const char* identity;
    /// The GL the sample logs it draws with: renderer, vendor and version of the software rasteriser.
    const char* drawing;
    /// The banner's renderer line.
    const char* renderer;
};

const Program kPrograms[] = {
    {"velmora", VELMORA_PROGRAM, R"(\[Info\] Sample: Velmora \(OpenGL ES\), [A-Za-z]+ build for x64 on linux)",
     R"(\[Info\] Sample: drawing with [^\n]*llvmpipe[^\n]*OpenGL ES [23]\.)",
     R"(\[Info\] Renderer: OpenGL OpenGL ES [23]\.)"},
    // Desktop OpenGL names its version first.
    {"velmora_gl", VELMORA_GL_PROGRAM, R"(\[Info\] Sample: Velmora \(OpenGL\), [A-Za-z]+ build for x64 on linux)",
     R"(\[Info\] Sample: drawing with [^\n]*llvmpipe[^\n]*, [2-9]\.[0-9][^\n]*Mesa)",
     R"(\[Info\] Renderer: OpenGL [2-9]\.[0-9])"},
};

void PrintTo(const Program& program, std::ostream* out)
{
    *out << program.name;
}

class SampleFolderProgramTest : public ::testing::TestWithParam<Program>
{};

// The generated sample folder starts either program: its modules name and show the window with the
// sample's UI window drawn in it, and the window's close button ends the program cleanly.
TEST_P(SampleFolderProgramTest, TheClientStartsInTheSampleFolderAndEndsWhenItsWindowCloses)
{
    const Program& program = GetParam();
    TempDir temp;
    const fs::path work = copySampleFolder(temp);
    XvfbServer xvfb;

    ChildProcess velmora(program.path, {}, work);
    ASSERT_TRUE(velmora.waitForOutput("Load time: ", 60s)) << velmora.output() << velmora.errors();
    ASSERT_TRUE(velmora.waitForOutput("Sample: the window \"Velmora sample\" is shown", 60s))
        << velmora.output() << velmora.errors();

    // The sample's UI window, drawn in the client's window: its frame's corner and centre, and the icon.
    {
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        const std::optional<Window> window = waitForShownWindow(display, "Velmora sample");
        ASSERT_TRUE(window);
        EXPECT_EQ(waitForPixels(display, *window,
                                {{{21, 21}, {200, 160, 60}}, {{150, 100}, {30, 35, 48}}, {{48, 48}, {255, 204, 0}}}),
                  "");
        XCloseDisplay(display);
    }

    closeSampleWindow();

    EXPECT_EQ(velmora.waitForExit(60s), 0) << velmora.output() << velmora.errors();
    const std::string out = velmora.output();
    // The engine's facts, as the sample modules log them.
    EXPECT_THAT(out, ContainsRegex(program.identity));
    EXPECT_THAT(out, ContainsRegex(program.drawing));
    EXPECT_THAT(out, ContainsRegex(program.renderer));
    EXPECT_THAT(out, HasSubstr("[Info] Sample: the window was closed, goodbye\n"));
    EXPECT_THAT(out, Not(HasSubstr("[Error]")));
    EXPECT_THAT(out, Not(HasSubstr("[Warning]")));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, SampleFolderProgramTest, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

// Named a world on the command line, the sample logs in to it and reports where its character stands.
TEST(SampleFolderTest, WithAWorldTheSampleLogsInAndLogsThePlayersNameAndPosition)
{
    TempDir temp;
    const fs::path work = copySampleFolder(temp);
    XvfbServer xvfb;
    TestWorld world;
    world.position = {120, 130, 7};
    GameTestServer::Options options;
    options.answerPings = true;
    options.onLogin = [&world](GameTestServer& server, const LoginPacket& login) {
        server.send(world.loginSequence(login.characterName));
    };
    GameTestServer server(options);

    ChildProcess velmora(VELMORA_PROGRAM, {"--world", "127.0.0.1:" + std::to_string(server.port())}, work);
    ASSERT_TRUE(velmora.waitForOutput("Sample: Sample Knight stands at (120, 130, 7)", 60s))
        << velmora.output() << velmora.errors();
    EXPECT_THAT(velmora.output(), HasSubstr("[Info] Sample: in the world \"Sample\" as Sample Knight\n"));
    closeSampleWindow();
    EXPECT_EQ(velmora.waitForExit(60s), 0) << velmora.output() << velmora.errors();
}
