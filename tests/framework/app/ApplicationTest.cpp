#include "framework/app/GraphicalApplication.h"
#include "framework/core/AsyncDispatcher.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/graphics/Graphics.h"
#include "framework/lua/LuaInterface.h"
#include "framework/lua/LuaValueCasts.h"
#include "framework/window/x11/X11Window.h"

#include "support/PumpUntil.h"
#include "support/TempDir.h"
#include "support/X11CloseRequest.h"
#include "support/XvfbEnvironment.h"

// GoogleTest before Xlib, whose macros (None, Bool) would break its headers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <algorithm>
#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <unistd.h>

using ::testing::HasSubstr;

namespace {

// Each test runs in a process of its own (one CTest test per case), so each may bring g_app up and down.

/// The application opens its window on a display of the test's own.
const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

/// Ends the loop if a test's expectation never comes true, so a fault fails instead of hanging.
void exitAfterSeconds(int seconds)
{
    g_dispatcher.scheduleEvent([] { g_app.exit(); }, seconds * 1000);
}

// The startup options come from the process's own command line; the program's start-up tests show them.
TEST(ApplicationTest, TheRelaunchTargetIsThisProgram)
{
    std::vector<std::string> args{"velmora"};
    g_app.init(args);
    EXPECT_TRUE(g_app.isDesktop());
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    EXPECT_EQ(g_app.getRelaunchTarget(), self);
    g_app.deinit();
    g_app.terminate();
}

/// Runs Lua text in the application's state.
void runLua(const std::string& code)
{
    g_lua.loadBuffer(code, "@test");
    g_lua.safeCall(0, 0);
}

std::vector<std::string> luaEvents()
{
    g_lua.getGlobal("events");
    return g_lua.popValue<std::vector<std::string>>();
}

int luaNumber(const std::string& global)
{
    g_lua.getGlobal(global);
    return g_lua.popInteger();
}

/// Script handlers of every application event, recording them in `events`.
void recordApplicationEvents()
{
    g_lua.registerGlobalFunction("sendSignal", [](LuaInterface* lua) {
        kill(getpid(), lua->popInteger());
        return 0;
    });
    runLua(R"(
        events = {}
        g_app = {}
        for _, name in ipairs({'onRun', 'onClose', 'onExit', 'onTerminate'}) do
            g_app[name] = function() table.insert(events, name) end
        end
    )");
}

TEST(ApplicationTest, TerminateSignalClosesTheApplication)
{
    std::vector<std::string> args{"velmora"};
    g_app.init(args);
    recordApplicationEvents();
    runLua("g_app.onRun = function() table.insert(events, 'onRun') sendSignal(" + std::to_string(SIGTERM) + ") end");
    exitAfterSeconds(20);
    g_app.run();
    EXPECT_EQ(luaEvents(), (std::vector<std::string>{"onRun", "onClose", "onExit"}));
    EXPECT_FALSE(g_app.isRunning());
    g_app.deinit();
    EXPECT_EQ(luaEvents().back(), "onTerminate");
    g_app.terminate();
    EXPECT_TRUE(g_app.isTerminated());
}

TEST(ApplicationTest, CloseHandledByAScriptKeepsTheApplicationRunning)
{
    std::vector<std::string> args{"velmora"};
    g_app.init(args);
    recordApplicationEvents();
    // Only the first signal counts.
    runLua("closes = 0 g_app.onClose = function() closes = closes + 1 return true end "
           "g_app.onRun = function() sendSignal(" +
           std::to_string(SIGINT) + ") sendSignal(" + std::to_string(SIGTERM) + ") end");
    int framesAfterClose = 0;
    g_dispatcher.cycleEvent(
        [&] {
            if (luaNumber("closes") > 0 && ++framesAfterClose == 20)
                g_app.exit();
        },
        0);
    exitAfterSeconds(20);
    g_app.run();
    EXPECT_EQ(luaNumber("closes"), 1);
    EXPECT_EQ(framesAfterClose, 20);
    g_app.deinit();
    g_app.terminate();
}

TEST(ApplicationTest, EveryFrameStepsTheScriptAnimations)
{
    std::vector<std::string> args{"velmora"};
    g_app.init(args);
    runLua("steps, elapsed = 0, 0 g_flux = { update = function(dt) steps = steps + 1 elapsed = elapsed + dt end }");
    // Every frame polls once; the two polls of the loop's start come before the first frame.
    int polls = 0;
    g_dispatcher.cycleEvent(
        [&] {
            if (++polls == 12)
                g_app.exit();
        },
        0);
    g_app.run();
    EXPECT_EQ(luaNumber("steps"), 10);
    g_lua.getGlobal("elapsed");
    EXPECT_GT(g_lua.toNumber(), 0.0);
    g_lua.pop();
    g_app.deinit();
    g_app.terminate();
}

TEST(ApplicationTest, TheShownWindowReportsTheFrameRateAndItsCloseRequestClosesTheApplication)
{
    std::vector<std::string> args{"velmora"};
    g_app.init(args);
    EXPECT_FALSE(g_window.isVisible());
    recordApplicationEvents();
    runLua("g_app.onFps = function(fps) table.insert(events, 'onFps ' .. tostring(fps > 0)) end");

    // A second client asks the window to close, as a window manager does, once a frame rate was published.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    bool visibleInLoop = false;
    const auto closer = g_dispatcher.cycleEvent(
        [&] {
            visibleInLoop = visibleInLoop || g_window.isVisible();
            const std::vector<std::string> events = luaEvents();
            if (std::find(events.begin(), events.end(), "onFps true") == events.end())
                return;
            const Window window = dynamic_cast<X11Window&>(g_window).nativeWindow();
            sendCloseRequest(display, window);
        },
        10);
    exitAfterSeconds(20);
    g_app.run();
    closer->cancel();

    EXPECT_TRUE(visibleInLoop);
    const std::vector<std::string> events = luaEvents();
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events.front(), "onRun");
    // The first rate may be published before any frame was counted.
    EXPECT_NE(std::find(events.begin(), events.end(), "onFps true"), events.end());
    EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()),
              (std::vector<std::string>{"onClose", "onExit"}));
    g_app.deinit();
    // Shut-down hides the window first. The request travels on the application's own connection, so
    // this second client may be served before the server has taken it: wait, bounded.
    XWindowAttributes attributes{};
    pumpUntil([&] { XGetWindowAttributes(display, dynamic_cast<X11Window&>(g_window).nativeWindow(), &attributes); },
              [&] { return attributes.map_state == IsUnmapped; });
    EXPECT_EQ(attributes.map_state, IsUnmapped);
    XCloseDisplay(display);
    g_app.terminate();
}

TEST(ApplicationTest, AnUnlimitedLoopPacesItselfAtTheDisplayRateOnceItsSwapIsSeenNotToWait)
{
    std::vector<std::string> args{"velmora"};
    g_app.init(args);
    runLua("published = 0 g_app = { onFps = function() published = published + 1 end }");
    // Xvfb's window presents through Mesa's software rasteriser, whose swap returns at once. The
    // window reports no refresh rate: the usual 60 stands in. A small window keeps each frame far
    // quicker than a refresh interval even on a machine busy with other tests, whose frames of a
    // full-sized window would come too slowly to tell that the swap does not wait.
    g_window.setMinimumSize(Size(16, 16));
    g_window.resize(Size(16, 16));
    const auto pacing = g_dispatcher.cycleEvent(
        [] {
            if (g_app.getBackgroundPacingFps() != 0)
                g_app.exit();
        },
        0);
    exitAfterSeconds(20);
    g_app.run();
    pacing->cancel();
    EXPECT_EQ(g_app.getBackgroundPacingFps(), 60);
    EXPECT_EQ(g_app.getBackgroundPaneMaxFps(), 0) << "scripts still read what they asked for";

    // A script's own limit holds, unlimited included, also past the once-a-second renewal.
    for (const int limit : {30, 0}) {
        g_app.setBackgroundPaneMaxFps(limit);
        const int publishedBefore = luaNumber("published");
        const auto renewed = g_dispatcher.cycleEvent(
            [&] {
                if (luaNumber("published") >= publishedBefore + 2)
                    g_app.exit();
            },
            0);
        g_app.run();
        renewed->cancel();
        EXPECT_GE(luaNumber("published"), publishedBefore + 2) << limit;
        EXPECT_EQ(g_app.getBackgroundPacingFps(), limit);
    }
    g_app.deinit();
    g_app.terminate();
}

TEST(ApplicationTest, AScreenshotAskedBetweenFramesIsTakenFromTheNextPresentedFrame)
{
    std::vector<std::string> args{"velmora"};
    g_app.init(args);
    std::atomic<int> shots = 0;
    Size shotSize;
    g_graphics.setScreenshotWriter([&](const std::string&, const Size& size, std::vector<uint8_t>&) {
        shotSize = size;
        ++shots;
    });
    int polls = 0;
    const auto asker = g_dispatcher.cycleEvent(
        [&] {
            if (++polls == 3)
                g_graphics.screenshot("shot.png");
            if (shots > 0)
                g_app.exit();
        },
        0);
    exitAfterSeconds(20);
    g_app.run();
    asker->cancel();
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(shotSize, g_window.getSize());
    g_app.deinit();
    g_app.terminate();
}

TEST(ApplicationTest, ASignalAfterExitDoesNotCloseAgain)
{
    // The relay's worker reads the run state that the main thread writes, with no lock between them.
    std::vector<std::string> args{"velmora"};
    g_app.init(args);
    recordApplicationEvents();
    g_app.exit();
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    // Taken by the relay once it is no longer pending; the worker then runs the check in order.
    sigset_t pending;
    do {
        sigpending(&pending);
        std::this_thread::yield();
    } while (sigismember(&pending, SIGTERM));
    g_asyncDispatcher.schedule([] {}).wait();
    g_dispatcher.poll();
    EXPECT_EQ(luaEvents(), (std::vector<std::string>{"onExit"}));
    g_app.deinit();
    g_app.terminate();
}

TEST(ApplicationTest, ExitBeforeRunRunsNoFrame)
{
    std::vector<std::string> args{"velmora"};
    g_app.init(args);
    int frames = 0;
    g_dispatcher.cycleEvent([&] { ++frames; }, 0);
    g_app.exit();
    g_app.run();
    // Only the two start-up polls of run() happen.
    EXPECT_EQ(frames, 2);
    g_app.deinit();
    g_app.terminate();
}

TEST(ApplicationTest, TheUserLocaleNeverChangesHowNumbersArePrintedOrParsed)
{
    TempDir locales;
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + (locales.path() / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "localedef could not build a locale with a decimal comma";
    setenv("LOCPATH", locales.path().c_str(), 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);

    std::vector<std::string> args{"velmora"};
    g_app.init(args);
    EXPECT_NE(std::string(std::setlocale(LC_CTYPE, nullptr)).find("de_DE"), std::string::npos);

    char printed[32];
    std::snprintf(printed, sizeof(printed), "%.1f", 1.5);
    EXPECT_STREQ(printed, "1.5");
    EXPECT_DOUBLE_EQ(std::strtod("2.25", nullptr), 2.25);
    std::ostringstream stream;
    stream << 1234567.5;
    EXPECT_EQ(stream.str(), "1.23457e+06");
    g_app.deinit();
    g_app.terminate();
}

} // namespace
