#include "framework/app/GraphicalApplication.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"

#include "support/TempDir.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

using ::testing::HasSubstr;

namespace {

// Each test runs in a process of its own (one CTest test per case), so each may bring g_app up and down.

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

TEST(ApplicationTest, TerminateSignalClosesTheApplication)
{
    std::vector<std::string> args{"velmora"};
    std::vector<std::string> events;
    g_app.setScriptEventRaiser([&](std::string_view event, std::optional<int>) {
        events.emplace_back(event);
        if (event == "onRun")
            kill(getpid(), SIGTERM);
        return false;
    });
    g_app.init(args);
    exitAfterSeconds(20);
    g_app.run();
    EXPECT_EQ(events, (std::vector<std::string>{"onRun", "onClose", "onExit"}));
    EXPECT_FALSE(g_app.isRunning());
    g_app.deinit();
    g_app.terminate();
    EXPECT_EQ(events.back(), "onTerminate");
    EXPECT_TRUE(g_app.isTerminated());
}

TEST(ApplicationTest, CloseHandledByAScriptKeepsTheApplicationRunning)
{
    std::vector<std::string> args{"velmora"};
    int closeRequests = 0;
    g_app.setScriptEventRaiser([&](std::string_view event, std::optional<int>) {
        if (event != "onClose")
            return false;
        ++closeRequests;
        return true;
    });
    g_app.init(args);
    g_dispatcher.addEvent([] {
        kill(getpid(), SIGINT);
        kill(getpid(), SIGTERM); // only the first signal counts
    });
    int framesAfterClose = 0;
    g_dispatcher.cycleEvent(
        [&] {
            if (closeRequests > 0 && ++framesAfterClose == 20)
                g_app.exit();
        },
        0);
    exitAfterSeconds(20);
    g_app.run();
    EXPECT_EQ(closeRequests, 1);
    EXPECT_EQ(framesAfterClose, 20);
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
    const std::string command = "localedef -i de_DE -f UTF-8 " + (locales.path() / "de_DE.UTF-8").string() +
                                " >/dev/null 2>&1";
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
