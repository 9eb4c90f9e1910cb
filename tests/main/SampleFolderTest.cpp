#include "SampleWindow.h"

#include "support/ChildProcess.h"
#include "support/GameTestServer.h"
#include "support/PumpUntil.h"
#include "support/SampleWorld.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"
#include "support/XvfbServer.h"

#include <X11/keysym.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

/// Closes the sample's window as its close button would.
void closeSampleWindow()
{
    const SampleWindow window;
    ASSERT_TRUE(window.isShown());
    window.close();
}

/// Waits until the sample's window shows each colour at its point; the points that never did, described.
void expectSampleWindowShows(const std::vector<PixelProbe>& probes)
{
    const SampleWindow window;
    ASSERT_TRUE(window.isShown());
    EXPECT_EQ(window.waitFor(probes), "");
}

/// The sample folder's client logged in, through its login window, to a test game server that speaks
/// for `world`: it answers pings and walks, and sends `afterLogin` after the login sequence.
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
    {
        if (!velmora.waitForOutput("Sample: the login window is shown", 60s))
            return;
        const SampleWindow window;
        if (window.isShown())
            window.logIn("sample", "sample");
    }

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

    // The sample's UI window, drawn in the middle of the client's window: its frame's corner and centre,
    // and the icon.
    const Point login = loginWindowAt();
    expectSampleWindowShows({{{login.x + 1, login.y + 1}, {200, 160, 60}},
                             {{login.x + 130, login.y + 80}, {30, 35, 48}},
                             {{login.x + 28, login.y + 28}, {255, 204, 0}}});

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

// Named a world on the command line, the sample's login window logs in to it and the sample reports where
// its character stands.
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

// Logged in, the game screen shows the minimap around the character, the apples it holds in its
// inventory's slot and the character itself, in widgets made from a .qvui file.
TEST(SampleFolderTest, InTheWorldTheSampleShowsTheMinimapTheHeldItemAndThePlayer)
{
    TestWorld world;
    // Three apples (item 112) in the left hand, slot 5.
    ServerMessage inventory;
    inventory.opcode(0x78).u8(5).u16(112).u32(3).u8(0).u8(0).u16(0).u8(0).u32(0);
    SampleInWorld sample(world, {inventory});
    ChildProcess& velmora = sample.velmora;
    ASSERT_TRUE(velmora.waitForOutput("Sample: the game screen is shown", 60s)) << velmora.output() << velmora.errors();
    ASSERT_TRUE(velmora.waitForOutput("Sample: slot 5 holds 3 of item 112", 60s))
        << velmora.output() << velmora.errors();
    // The minimap (620, 20)-(747, 147) at 4 pixels a square: the grass's minimap colour around its middle.
    // The apple's red in the left hand's slot at (40, 264); the creature's white body in the portrait at
    // (20, 20).
    expectSampleWindowShows({{{684, 84}, {0, 204, 0}},
                             {{664, 70}, {0, 204, 0}},
                             {{704, 100}, {0, 204, 0}},
                             {{57, 283}, {200, 30, 30}},
                             {{52, 60}, {230, 230, 230}}});
    closeSampleWindow();
    EXPECT_EQ(velmora.waitForExit(60s), 0) << velmora.output() << velmora.errors();
    EXPECT_THAT(velmora.output(), Not(HasSubstr("[Error]")));
}

// The sample shows the map around its character: the squares the server sent, 15 by 11 at 32 pixels
// each, the character in the middle; a click names the square under it and walks there, and each step
// moves the view.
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
    // the map's top-left corner of shown squares (7, 5). The grass of the square to its right shows its
    // plain green at the corner and a dark blade at (8, 5); the character's body below its head takes
    // the outfit's body colour, white. The map's black frame runs one pixel outside the rectangle.
    EXPECT_EQ(window.waitFor({{{367, 281}, {66, 150, 52}},
                              {{375, 286}, {40, 120, 36}},
                              {{351, 300}, {230, 230, 230}},
                              {{111, 121}, {66, 150, 52}},
                              {{591, 300}, {0, 0, 0}}}),
              "")
        << velmora.output() << velmora.errors();

    window.click(377, 291);
    EXPECT_TRUE(velmora.waitForOutput("Sample: the map shows (121, 130, 7) under (377, 291), a tile to click", 60s))
        << velmora.output() << velmora.errors();
    ASSERT_TRUE(velmora.waitForOutput("Sample: Sample Knight walked to (121, 130, 7)", 60s))
        << velmora.output() << velmora.errors();

    // A step east moves the view with the character: the same point now shows the square after next.
    window.type(XK_Right);
    ASSERT_TRUE(velmora.waitForOutput("Sample: Sample Knight walked to (122, 130, 7)", 60s))
        << velmora.output() << velmora.errors();
    window.click(377, 291);
    EXPECT_TRUE(velmora.waitForOutput("Sample: the map shows (123, 130, 7) under (377, 291), a tile to click", 60s))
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
    // The plain green of the grass right of the character, unlit.
    ASSERT_EQ(window.waitFor({{{368, 282}, {66, 150, 52}}}), "");

    window.type(XK_l);
    ASSERT_TRUE(velmora.waitForOutput("Sample: lights on", 60s)) << velmora.output() << velmora.errors();
    // Six squares right of the character lies beyond its light's four; the square next to it is lit,
    // dimmer than by day.
    std::array<int, 3> near{}, far{};
    pumpUntil([] {},
              [&] {
                  near = window.pixel(368, 282);
                  far = window.pixel(336 + 6 * 32, 282);
                  return far == std::array<int, 3>{0, 0, 0} && near[1] > 40 && near[1] < 145;
              },
              30s, 20ms);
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
