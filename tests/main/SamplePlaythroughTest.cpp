#include "SampleWindow.h"

#include "support/ChildProcess.h"
#include "support/ClientRequest.h"
#include "support/GameTestServer.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"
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

constexpr uint16_t kApple = 102;
const std::array<int, 3> kAppleRed{200, 30, 30};
const std::array<int, 3> kFrameCorner{200, 160, 60};

/// A square's top-left pixel in the window, `dx` and `dy` squares from the character's: the map starts at
/// (111, 121) and shows 15 by 11 squares of 32 pixels, the character on the square (7, 5).
Point squareAt(int dx, int dy)
{
    return {335 + 32 * dx, 281 + 32 * dy};
}

/// A pixel of the apple drawn on the square whose top-left is `square`.
Point applePixel(Point square)
{
    return {square.x + 16, square.y + 18};
}

/// The sample's world for a playthrough: the test world's floor with an apple three squares east and one
/// north of the character; using it opens a bag of apples, talk comes back as the character's own
/// speech, and a logout ends the connection.
class PlaythroughServer
{
public:
    PlaythroughServer() : m_server(options()) {}

    int port() const { return m_server.port(); }
    TestWorld world;

private:
    GameTestServer::Options options()
    {
        GameTestServer::Options options;
        options.answerPings = true;
        options.closeOnLogout = true;
        options.onLogin = [this](GameTestServer& server, const LoginPacket& login) {
            m_name = login.characterName;
            server.send(world.loginSequence(login.characterName));
            ServerMessage apple;
            apple.opcode(0x6A).thingReference(applePosition(), 1).mapItem(kApple, 1);
            server.send(apple);
        };
        options.onRequest = [this](GameTestServer& server, const ClientRequest& request) {
            for (const ServerMessage& message : world.answerWalk(request))
                server.send(message);
            const std::optional<DecodedRequest> decoded = decodeRequest(request);
            if (!decoded)
                return;
            if (decoded->name == "sendUseItem")
                server.send(openBag());
            if (decoded->name == "sendTalk") {
                TalkRecord talk;
                talk.speaker = m_name;
                talk.position = world.position;
                talk.text = std::get<std::string>(decoded->fields.back());
                ServerMessage echo;
                server.send(echo.talk(talk));
            }
        };
        return options;
    }

    WirePosition applePosition() const
    {
        return {uint16_t(world.position.x + 3), uint16_t(world.position.y - 1), world.position.z};
    }

    /// Container 0, a bag (shown as an apple) of capacity 10 holding two stacks of apples.
    ServerMessage openBag() const
    {
        ServerMessage open;
        open.opcode(0x6E).u8(0);
        inventoryItem(open, kApple, 1).string("Bag").position(applePosition()).u8(10);
        open.u8(0).u8(0).u8(0).u8(0).u8(1).u8(0).u16(2).u16(0).u8(2);
        inventoryItem(open, kApple, 5);
        inventoryItem(open, kApple, 7);
        return open;
    }

    static ServerMessage& inventoryItem(ServerMessage& message, uint16_t id, uint32_t count)
    {
        return message.u16(id).u32(count).u8(0).u8(0).u16(0).u8(0).u32(0);
    }

    std::string m_name;
    GameTestServer m_server;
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

// A newcomer's first minutes: logs in through the login window, walks with the keys and with a click,
// opens a bag, talks, logs out back to the login window and closes the window.
TEST_P(SamplePlaythroughTest, LogsInWalksOpensABagTalksAndLogsOut)
{
    TempDir temp;
    const fs::path work = copySampleFolder(temp);
    XvfbServer xvfb;
    PlaythroughServer server;
    ChildProcess velmora(GetParam().path, {"--world", "127.0.0.1:" + std::to_string(server.port())}, work);
    ASSERT_TRUE(velmora.waitForOutput("Sample: the login window is shown", 60s))
        << velmora.output() << velmora.errors();
    const SampleWindow window;
    ASSERT_TRUE(window.isShown());
    ASSERT_EQ(window.waitFor({{{21, 21}, kFrameCorner}}), "");
    window.saveScreenshot(screenshot("1-login"));

    window.logIn("newcomer", "secret");
    ASSERT_TRUE(velmora.waitForOutput("Sample: the game screen is shown", 60s)) << velmora.output() << velmora.errors();
    // The apple lies three squares east and one north of the character.
    ASSERT_EQ(window.waitFor({{applePixel(squareAt(3, -1)), kAppleRed}}), "") << velmora.output();
    window.saveScreenshot(screenshot("2-game"));
    if (const char* file = std::getenv("VELMORA_SAMPLE_SCREENSHOT"))
        window.saveScreenshot(file);

    for (const char* step : {"(101, 100, 7)", "(102, 100, 7)", "(103, 100, 7)"}) {
        window.type(XK_Right);
        ASSERT_TRUE(velmora.waitForOutput(std::string("Sample: Sample Knight walked to ") + step, 60s))
            << velmora.output() << velmora.errors();
    }
    // The view followed the character: the apple is now right above it.
    EXPECT_EQ(window.waitFor({{applePixel(squareAt(0, -1)), kAppleRed}}), "");
    EXPECT_NE(window.pixel(applePixel(squareAt(3, -1)).x, applePixel(squareAt(3, -1)).y), kAppleRed);

    // A click on the square below walks there along a found path.
    const Point below = squareAt(0, 1);
    window.click(below.x + 16, below.y + 16);
    ASSERT_TRUE(velmora.waitForOutput("Sample: Sample Knight walked to (103, 101, 7)", 60s))
        << velmora.output() << velmora.errors();
    EXPECT_EQ(window.waitFor({{applePixel(squareAt(0, -2)), kAppleRed}}), "");
    window.saveScreenshot(screenshot("3-walked"));

    // A right click on the apple's square opens the bag in the container window.
    window.click(squareAt(0, -2).x + 16, squareAt(0, -2).y + 16, 3);
    ASSERT_TRUE(velmora.waitForOutput("Sample: the container \"Bag\" is open with 2 items", 60s))
        << velmora.output() << velmora.errors();
    // The window's frame, and the apples of its first slot.
    EXPECT_EQ(window.waitFor({{{601, 161}, kFrameCorner}, {{610 + 17, 186 + 19}, kAppleRed}}), "");

    // The talk line: what the character says comes back into the console.
    EXPECT_TRUE(velmora.waitForOutput("Sample: the console shows \"Welcome to Velmora.\"", 60s));
    window.click(400, 587);
    window.typeText("hello there");
    window.type(XK_Return);
    ASSERT_TRUE(velmora.waitForOutput("Sample: the console shows \"Sample Knight: hello there\"", 60s))
        << velmora.output() << velmora.errors();
    window.saveScreenshot(screenshot("4-bag-and-talk"));

    // Ctrl+L logs out; the login window comes back with its frame and icon.
    window.type(XK_l, true);
    ASSERT_TRUE(velmora.waitForOutput("Sample: left the world", 60s)) << velmora.output() << velmora.errors();
    EXPECT_EQ(window.waitFor({{{21, 21}, kFrameCorner}, {{48, 48}, {255, 204, 0}}}), "");
    window.saveScreenshot(screenshot("5-logged-out"));

    window.close();
    EXPECT_EQ(velmora.waitForExit(60s), 0) << velmora.output() << velmora.errors();
    const std::string out = velmora.output();
    EXPECT_THAT(out, HasSubstr("Sample: logging in to 127.0.0.1:" + std::to_string(server.port()) + " as newcomer"));
    EXPECT_THAT(out, Not(HasSubstr("secret")));
    EXPECT_THAT(out, Not(HasSubstr("[Error]")));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, SamplePlaythroughTest, ::testing::ValuesIn(kPlayedPrograms),
                         [](const ::testing::TestParamInfo<PlayedProgram>& info) {
                             return std::string(info.param.name);
                         });
