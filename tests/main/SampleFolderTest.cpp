#include "framework/util/point.h"

#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/GameTestServer.h"
#include "support/SampleWorld.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"
#include "support/X11CloseRequest.h"
#include "support/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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

/// Waits until the sample's window shows each colour at its point; the points that never did, described.
void expectSampleWindowShows(const std::vector<std::pair<Point, std::array<int, 3>>>& probes)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const std::optional<Window> window = waitForShownWindow(display, "Velmora sample");
    ASSERT_TRUE(window);
    EXPECT_EQ(waitForPixels(display, *window, probes), "");
    XCloseDisplay(display);
}

/// The sample folder's client logged in to a test game server that speaks for `world`: it answers
/// pings and walks, and sends `afterLogin` after the login sequence.
class SampleInWorld
{
public:
    explicit SampleInWorld(TestWorld& world, std::vector<ServerMessage> afterLogin = {})
        : SampleInWorld(serverOptions(world, std::move(afterLogin)))
    {}

    /// The sample world of the sample's own test server.
    explicit SampleInWorld(SampleWorld& world) : SampleInWorld(serverOptions(world)) {}

    explicit SampleInWorld(GameTestServer::Options options)
        : m_work(copySampleFolder(m_temp)), m_server(std::move(options)),
          velmora(VELMORA_PROGRAM, {"--world", "127.0.0.1:" + std::to_string(m_server.port())}, m_work)
    {}

private:
    static GameTestServer::Options serverOptions(TestWorld& world, std::vector<ServerMessage> afterLogin)
    {
        GameTestServer::Options options;
        options.answerPings = true;
        options.onLogin = [&world, afterLogin](GameTestServer& server, const LoginPacket& login) {
            server.send(world.loginSequence(login.characterName));
            for (const ServerMessage& message : afterLogin)
                server.send(message);
        };
        options.onRequest = [&world](GameTestServer& server, const ClientRequest& request) {
            for (const ServerMessage& message : world.answerWalk(request))
                server.send(message);
        };
        return options;
    }

    static GameTestServer::Options serverOptions(SampleWorld& world)
    {
        GameTestServer::Options options;
        options.answerPings = true;
        options.onLogin = [&world](GameTestServer& server, const LoginPacket& login) {
            server.send(world.login(login));
        };
        options.onRequest = [&world](GameTestServer& server, const ClientRequest& request) {
            for (const ServerMessage& message : world.answer(request))
                server.send(message);
        };
        return options;
    }

    TempDir m_temp;
    fs::path m_work;
    XvfbServer m_xvfb;
    GameTestServer m_server;

public:
    ChildProcess velmora;
};

/// The sample's window on its own connection to the X server: what it shows, and input through XTest
/// at window coordinates.
class SampleWindow
{
public:
    SampleWindow() : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        m_window = waitForShownWindow(m_display, "Velmora sample");
        Window child = 0;
        if (m_window)
            XTranslateCoordinates(m_display, *m_window, DefaultRootWindow(m_display), 0, 0, &m_origin.x, &m_origin.y,
                                  &child);
    }
    ~SampleWindow()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    SampleWindow(const SampleWindow&) = delete;
    SampleWindow& operator=(const SampleWindow&) = delete;

    bool isShown() const { return m_window.has_value(); }
    std::array<int, 3> pixel(int x, int y) const { return windowPixel(m_display, *m_window, x, y); }
    /// The points that never showed their colours, described.
    std::string waitFor(const std::vector<std::pair<Point, std::array<int, 3>>>& probes) const
    {
        return waitForPixels(m_display, *m_window, probes);
    }
    void click(int x, int y) const
    {
        XTestFakeMotionEvent(m_display, -1, m_origin.x + x, m_origin.y + y, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }
    void type(KeySym key) const
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), True, CurrentTime);
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), False, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display* m_display = nullptr;
    std::optional<Window> m_window;
    Point m_origin;
};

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
    expectSampleWindowShows({{{21, 21}, {200, 160, 60}}, {{150, 100}, {30, 35, 48}}, {{48, 48}, {255, 204, 0}}});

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
    TestWorld world;
    world.position = {120, 130, 7};
    SampleInWorld sample(world);
    ChildProcess& velmora = sample.velmora;
    ASSERT_TRUE(velmora.waitForOutput("Sample: Sample Knight stands at (120, 130, 7)", 60s))
        << velmora.output() << velmora.errors();
    EXPECT_THAT(velmora.output(), HasSubstr("[Info] Sample: in the world \"Sample\" as Sample Knight\n"));
    closeSampleWindow();
    EXPECT_EQ(velmora.waitForExit(60s), 0) << velmora.output() << velmora.errors();
}

// Logged in, the sample shows the minimap around its character, the apples it holds and the character
// itself, in the game's widgets made from a .qvui file.
TEST(SampleFolderTest, InTheWorldTheSampleShowsTheMinimapTheHeldItemAndThePlayer)
{
    TestWorld world;
    // Three apples (item 112) in the left hand, slot 5.
    ServerMessage inventory;
    inventory.opcode(0x78).u8(5).u16(112).u32(3).u8(0).u8(0).u16(0).u8(0).u32(0);
    SampleInWorld sample(world, {inventory});
    ChildProcess& velmora = sample.velmora;
    ASSERT_TRUE(velmora.waitForOutput("Sample: the minimap, the held item and the player are shown", 60s))
        << velmora.output() << velmora.errors();
    ASSERT_TRUE(velmora.waitForOutput("Sample: slot 5 holds 3 of item 112", 60s))
        << velmora.output() << velmora.errors();
    // The minimap (20, 160)-(147, 287) at 4 pixels a square: the grass's minimap colour around its middle.
    // The apple's red in the item widget at twice its size from (170, 160); the creature's tunic, tinted
    // by its outfit's body colour through the colour mask, in the creature widget at (250, 160).
    expectSampleWindowShows({{{84, 224}, {0, 204, 0}},
                             {{64, 210}, {0, 204, 0}},
                             {{104, 240}, {0, 204, 0}},
                             {{202, 196}, {200, 30, 30}},
                             {{282, 185}, {231, 224, 218}}});
    closeSampleWindow();
    EXPECT_EQ(velmora.waitForExit(60s), 0) << velmora.output() << velmora.errors();
    EXPECT_THAT(velmora.output(), Not(HasSubstr("[Error]")));
}

// The sample shows the map around its character: the squares the server sent, 15 by 11 at 32 pixels
// each, the character in the middle; a click names the square under it, and a step moves the view.
TEST(SampleFolderTest, WithAWorldTheSampleShowsTheMapAroundThePlayerAndNamesTheClickedSquare)
{
    TestWorld world;
    world.position = {120, 130, 7};
    SampleInWorld sample(world);
    ChildProcess& velmora = sample.velmora;
    ASSERT_TRUE(velmora.waitForOutput("Sample: Sample Knight stands at (120, 130, 7)", 60s))
        << velmora.output() << velmora.errors();

    const SampleWindow window;
    ASSERT_TRUE(window.isShown());
    // The map rectangle starts at (111, 121); the character's square at (335, 281), one square in from
    // the map's top-left corner of shown squares (7, 5). The grass of the square to its right begins
    // with a light pixel over a dark blade; the character's face shows under its hair. The map's black
    // frame runs one pixel outside the rectangle.
    EXPECT_EQ(window.waitFor({{{367, 281}, {66, 150, 52}},
                              {{367, 282}, {40, 120, 36}},
                              {{351, 292}, {236, 190, 150}},
                              {{111, 121}, {66, 150, 52}},
                              {{591, 300}, {0, 0, 0}}}),
              "")
        << velmora.output() << velmora.errors();

    window.click(377, 291);
    EXPECT_TRUE(velmora.waitForOutput("Sample: the map shows (121, 130, 7) under (377, 291), a tile to click", 60s))
        << velmora.output() << velmora.errors();

    // A step east moves the view with the character: the same point now shows the next square.
    window.type(XK_Right);
    ASSERT_TRUE(velmora.waitForOutput("Sample: Sample Knight walked to (121, 130, 7)", 60s))
        << velmora.output() << velmora.errors();
    window.click(377, 291);
    EXPECT_TRUE(velmora.waitForOutput("Sample: the map shows (122, 130, 7) under (377, 291), a tile to click", 60s))
        << velmora.output() << velmora.errors();

    closeSampleWindow();
    EXPECT_EQ(velmora.waitForExit(60s), 0) << velmora.output() << velmora.errors();
    EXPECT_THAT(velmora.output(), Not(HasSubstr("[Error]")));
}

// In a dark world the character's own light brightens the squares around it once the sample's L key
// switches lights on; squares beyond its reach stay black.
TEST(SampleFolderTest, WithLightsOnTheCharactersLightBrightensItsSquaresInADarkWorld)
{
    TestWorld world;
    world.position = {120, 130, 7};
    world.lightIntensity = 4;
    world.lightColor = 215;
    ServerMessage darkness; // the world's light: intensity 0
    darkness.opcode(0x82).u8(0).u8(215);
    SampleInWorld sample(world, {darkness});
    ChildProcess& velmora = sample.velmora;
    ASSERT_TRUE(velmora.waitForOutput("Sample: Sample Knight stands at (120, 130, 7)", 60s))
        << velmora.output() << velmora.errors();
    const SampleWindow window;
    ASSERT_TRUE(window.isShown());
    // The light grass right of the character, unlit.
    ASSERT_EQ(window.waitFor({{{368, 282}, {66, 150, 52}}}), "");

    window.type(XK_l);
    ASSERT_TRUE(velmora.waitForOutput("Sample: lights on", 60s)) << velmora.output() << velmora.errors();
    // Six squares right of the character lies beyond its light's four; the square next to it is lit,
    // dimmer than by day.
    std::array<int, 3> near{}, far{};
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    do {
        near = window.pixel(368, 282);
        far = window.pixel(336 + 6 * 32, 282);
        if (far == std::array<int, 3>{0, 0, 0} && near[1] > 40 && near[1] < 145)
            break;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(far, (std::array<int, 3>{0, 0, 0}));
    EXPECT_GT(near[1], 40) << near[0] << " " << near[1] << " " << near[2];
    EXPECT_LT(near[1], 145);
    EXPECT_GT(near[1], near[0]) << "still grass";

    closeSampleWindow();
    EXPECT_EQ(velmora.waitForExit(60s), 0) << velmora.output() << velmora.errors();
}

// The sample world of the sample's server, as the client reads it: the map on its two floors, the
// slimes and the player, the chest beside the house; a step east is answered and read without an
// error.
TEST(SampleFolderTest, TheSampleWorldIsReadAndDrawnAndAStepIsAnswered)
{
    SampleWorld world;
    SampleInWorld sample(world);
    ChildProcess& velmora = sample.velmora;
    ASSERT_TRUE(velmora.waitForOutput("Sample: Sample Knight stands at (120, 120, 7)", 60s))
        << velmora.output() << velmora.errors();

    const SampleWindow window;
    ASSERT_TRUE(window.isShown());
    // The character's square starts at (335, 281); the chest two squares east and two north, its gold
    // lock 15 and 16 pixels in.
    EXPECT_EQ(window.waitFor({{{335 + 64 + 15, 281 - 64 + 16}, {240, 200, 60}}}), "")
        << velmora.output() << velmora.errors();

    window.type(XK_Right);
    ASSERT_TRUE(velmora.waitForOutput("Sample: Sample Knight walked to (121, 120, 7)", 60s))
        << velmora.output() << velmora.errors();
    // The chest moved one square west with the view.
    EXPECT_EQ(window.waitFor({{{335 + 32 + 15, 281 - 64 + 16}, {240, 200, 60}}}), "")
        << velmora.output() << velmora.errors();

    closeSampleWindow();
    EXPECT_EQ(velmora.waitForExit(60s), 0) << velmora.output() << velmora.errors();
    EXPECT_THAT(velmora.output(), Not(HasSubstr("[Error]")));
    EXPECT_THAT(velmora.output(), Not(HasSubstr("[Warning]")));
}
