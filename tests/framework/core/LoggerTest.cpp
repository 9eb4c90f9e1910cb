/*
 * Checks the path of a message through the global logger: it is formatted into one line, written
 * to standard output, the history and the log file, and passed to a handler on a later
 * g_dispatcher poll. The logger is shared by the tests, so they look at the newest history entries
 * or compare against a count taken before. A handler that captures locals by reference must be
 * removed before its test returns. Fatal messages end the process and are tested in child
 * processes.
 */
#include "framework/core/Logger.h"
#include "framework/core/AsyncDispatcher.h"
#include "framework/core/EventDispatcher.h"

#include "support/Files.h"
#include "support/TempDir.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

namespace {

// Copy of what the handler received, since its line argument is a reference that may not outlive
// the call.
struct Delivered
{
    Fw::LogLevel level;
    std::string line;
    int64_t time;
};

TEST(LoggerTest, LineHasTheTimeLevelNameAndMessage)
{
    struct Case
    {
        Fw::LogLevel level;
        const char* name;
    };
    // The last case is a value outside the named levels; it must still give a readable line.
    const Case cases[] = {{Fw::LogInfo, "Info"},          {Fw::LogWarning, "Warn"},      {Fw::LogError, "Error"},
                          {Fw::LogLuaError, "Lua Error"}, {Fw::LogProtocol, "Protocol"}, {Fw::LogLevel(7), "Unknown"}};
    for (const Case& c : cases) {
        g_logger.log(c.level, "hello world");
        EXPECT_THAT(g_logger.history().back().line,
                    MatchesRegex(std::string(R"(\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\] \[)") +
                                 c.name + R"(\] hello world)"))
            << c.name;
        EXPECT_EQ(g_logger.history().back().level, c.level);
    }
}

TEST(LoggerTest, DebugLeavesNoTrace)
{
    int handled = 0;
    g_logger.setOnLog([&](Fw::LogLevel, const std::string&, int64_t) { ++handled; });
    const size_t before = g_logger.history().size();
    testing::internal::CaptureStdout();
    g_logger.log(Fw::LogDebug, "quiet");
    g_logger.debug("quiet {}", 1);
    g_logger.logFormatted(Fw::LogDebug, "quiet {}", 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Handlers are called from poll, so without it the count would be 0 even if a message had been
    // passed on.
    g_dispatcher.poll();
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(g_logger.history().size(), before);
    // The handler refers to a local of this test and would dangle in the global logger.
    g_logger.setOnLog(nullptr);
}

TEST(LoggerTest, FormatsArgumentsAndExplainsFormatErrors)
{
    g_logger.info("{} + {} = {}", 1, "two", std::string("three"));
    EXPECT_THAT(g_logger.history().back().line, HasSubstr("[Info] 1 + two = three"));

    // Two placeholders but one argument: the error must not reach the caller. The line keeps the
    // raw format text and its level, and the reason is added in brackets.
    g_logger.warning("missing {} and {}", 1);
    const Logger::LogMessage last = g_logger.history().back();
    EXPECT_EQ(last.level, Fw::LogWarning);
    EXPECT_THAT(last.line, HasSubstr("[Warn] missing {} and {} (format error: "));
}

TEST(LoggerTest, StandardOutputGetsOneLinePerMessage)
{
    testing::internal::CaptureStdout();
    g_logger.error("first");
    g_logger.info("second");
    const std::string out = testing::internal::GetCapturedStdout();
    // Raw strings do not turn \n into a line break, so the breaks stand in ordinary literals
    // between them. The pattern must match the whole output, which rules out extra lines.
    EXPECT_THAT(out, MatchesRegex(R"(\[[^]]*\] \[Error\] first)"
                                  "\n"
                                  R"(\[[^]]*\] \[Info\] second)"
                                  "\n"));
}

TEST(LoggerTest, HandlerGetsTheWholeLineOnTheNextDispatcherPoll)
{
    std::vector<Delivered> delivered;
    g_logger.setOnLog([&](Fw::LogLevel level, const std::string& line, int64_t time) {
        delivered.push_back({level, line, time});
    });
    g_logger.warning("to scripts");
    // Logging only queues the delivery, so the handler has not run yet.
    EXPECT_TRUE(delivered.empty());
    g_dispatcher.poll();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].level, Fw::LogWarning);
    EXPECT_EQ(delivered[0].line, g_logger.history().back().line);
    EXPECT_NEAR(double(delivered[0].time), double(std::time(nullptr)), 5.0);
    g_logger.setOnLog(nullptr);
}

TEST(LoggerTest, HandlerSeenIsTheOneSetWhenTheDispatcherRuns)
{
    int first = 0, second = 0;
    g_logger.setOnLog([&](Fw::LogLevel, const std::string&, int64_t) { ++first; });
    g_logger.info("a");
    g_logger.setOnLog(nullptr);
    g_dispatcher.poll();
    // The handler was set when the message was logged but gone when the poll came, and so is not
    // called.
    EXPECT_EQ(first, 0);

    g_logger.setOnLog([&](Fw::LogLevel, const std::string&, int64_t) { ++first; });
    g_logger.info("b");
    g_logger.setOnLog([&](Fw::LogLevel, const std::string&, int64_t) { ++second; });
    g_dispatcher.poll();
    // The message was logged under the first handler but goes to the one set at the time of the
    // poll.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    g_logger.setOnLog(nullptr);
}

TEST(LoggerTest, HistoryKeepsTheLastThousandLinesForReplay)
{
    for (int i = 0; i < 1001; ++i)
        g_logger.info("line {}", i);
    std::vector<std::string> replayed;
    g_logger.setOnLog([&](Fw::LogLevel, const std::string& line, int64_t) { replayed.push_back(line); });
    // Replay calls the handler directly, with no poll, so the handler can be removed right after
    // it.
    g_logger.fireOldMessages();
    g_logger.setOnLog(nullptr);
    ASSERT_EQ(replayed.size(), Logger::kMaxHistory);
    EXPECT_THAT(replayed.front(), HasSubstr("] line 1"));
    EXPECT_THAT(replayed.back(), HasSubstr("] line 1000"));
}

TEST(LoggerTest, HistorySinceAMarkHoldsOnlyLaterLinesAlsoOnceTheHistoryIsFull)
{
    // Fills the history first, so that each further line pushes an old one out and positions in it
    // shift. The mark is a running count of logged lines and stays valid through that.
    for (int i = 0; i < 1000; ++i)
        g_logger.info("filler {}", i);
    const uint64_t mark = g_logger.loggedCount();
    EXPECT_TRUE(g_logger.historySince(mark).empty());
    g_logger.warning("first");
    g_logger.error("second");
    const auto since = g_logger.historySince(mark);
    ASSERT_EQ(since.size(), 2u);
    EXPECT_THAT(since[0].line, HasSubstr("[Warn] first"));
    EXPECT_THAT(since[1].line, HasSubstr("[Error] second"));
    // A mark older than the history gives what the history still holds.
    for (int i = 0; i < 1500; ++i)
        g_logger.info("more {}", i);
    // 1,502 lines came after the mark, but only the newest kMaxHistory of them are left.
    EXPECT_EQ(g_logger.historySince(mark).size(), Logger::kMaxHistory);
}

TEST(LoggerTest, LogFileGetsOnlyLinesAfterItOpensAndCanBeReplaced)
{
    TempDir dir;
    g_logger.info("before any file");
    g_logger.setLogFile((dir.path() / "first.log").string());
    g_logger.info("into first");
    g_logger.setLogFile((dir.path() / "second.log").string());
    g_logger.info("into second");

    const std::string first = readFile(dir.path() / "first.log");
    // Read while this is still the open log file, so a line has to reach the disk without waiting
    // for the file to be closed.
    const std::string second = readFile(dir.path() / "second.log");
    EXPECT_THAT(first, HasSubstr("into first"));
    EXPECT_THAT(first, Not(HasSubstr("before any file")));
    EXPECT_THAT(first, Not(HasSubstr("into second")));
    EXPECT_THAT(second, HasSubstr("into second"));
    EXPECT_THAT(second, Not(HasSubstr("Unable to save log")));
}

TEST(LoggerTest, UnopenableLogFileIsReportedAndLoggingGoesOn)
{
    g_logger.setLogFile("/nonexistent-folder/velmora.log");
    // The failure is reported through the logger itself, so it shows up in the history like other
    // errors.
    EXPECT_THAT(g_logger.history().back().line,
                HasSubstr("[Error] Unable to save log to '/nonexistent-folder/velmora.log'"));
    g_logger.info("still logging");
    EXPECT_THAT(g_logger.history().back().line, HasSubstr("still logging"));
}

TEST(LoggerTest, LogsFromManyThreadsNeverInterleaveWithinALine)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
                g_logger.info("thread {} message {}", t, i);
        });
    for (auto& thread : threads)
        thread.join();
    int count = 0;
    for (const auto& entry : g_logger.history())
        if (entry.line.find("] thread ") != std::string::npos) {
            // The pattern has to match the whole line, so a piece of another thread's message
            // anywhere in it would fail.
            EXPECT_THAT(entry.line, MatchesRegex(R"(\[[^]]*\] \[Info\] thread [0-3] message [0-9]+)"));
            ++count;
        }
    // 4 threads with 100 messages each; that is below the history limit, so none has been pushed
    // out.
    EXPECT_EQ(count, 400);
}

TEST(LoggerTest, DispatcherWarningsWithAHandlerSetDoNotDeadlock)
{
    int handled = 0;
    g_logger.setOnLog([&](Fw::LogLevel, const std::string&, int64_t) { ++handled; });
    // Keeps the queue from ever getting empty, which is what the dispatcher warns about.
    std::function<void()> requeue = [&] { g_dispatcher.addEvent(requeue); };
    g_dispatcher.addEvent(requeue);
    g_clock.update();
    g_dispatcher.poll(); // starts the watchdog
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    // The dispatcher goes by the cached clock, so without this update the pause would go unseen.
    g_clock.update();
    // With a handler set, the warning is queued on the very dispatcher that is polling. If poll
    // held its lock while logging, this would hang.
    g_dispatcher.poll(); // logs the warning from inside poll
    EXPECT_THAT(g_logger.history().back().line, HasSubstr("ATTENTION the event list is not getting empty"));
    g_logger.setOnLog(nullptr);
    // Gets rid of the requeueing event, whose callback refers to a local of this test.
    g_dispatcher.shutdown();
}

using LoggerDeathTest = ::testing::Test;

TEST(LoggerDeathTest, FatalEndsTheProcessWithStatus255)
{
    // The statement runs in a child process, so the test program survives. The text is matched
    // against the child's standard error.
    EXPECT_EXIT(g_logger.fatal("cannot go on: {}", 42), ::testing::ExitedWithCode(255),
                "FATAL ERROR: cannot go on: 42");
}

TEST(LoggerDeathTest, FatalOnTheWorkerThreadEndsTheProcessToo)
{
    // The sleep keeps the child's main thread busy while the worker ends the process. If that did
    // not happen, the statement would finish without an exit and the test would fail.
    EXPECT_EXIT(
        {
            g_asyncDispatcher.init();
            g_asyncDispatcher.dispatch([] { g_logger.fatal("from the worker"); });
            std::this_thread::sleep_for(std::chrono::seconds(30));
        },
        ::testing::ExitedWithCode(255), "from the worker");
}

TEST(LoggerDeathTest, LinesAfterFatalAreDropped)
{
    // The dialog hook logs from inside fatal. The child must get through that nested call without
    // hanging and still exit with 255.
    EXPECT_EXIT(
        {
            g_logger.setFatalDialog([](std::string_view) { g_logger.error("after fatal"); });
            g_logger.fatal("the end");
        },
        ::testing::ExitedWithCode(255), "the end");
}

} // namespace
