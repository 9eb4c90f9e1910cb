/*
 * Tests crash reporting by running a child program that crashes on purpose, because a crash ends
 * the process it happens in. The mode on the command line chooses the kind of crash, and a
 * temporary directory receives the report. The tests then check the exit status, the report file
 * and standard error. The last test needs no child and calls the mapping from signals to exception
 * codes and names directly.
 */
#include "framework/platform/CrashHandler.h"

#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <boost/regex.hpp>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Counts matches that do not overlap, as the search resumes behind each one. The part must not be
// empty, or the search would not advance.
size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

struct CrashCase
{
    const char* mode;
    int signal;
    const char* exceptionLine;
    const char* innermostFunction; ///< a function the backtrace must name, or nullptr
};

// GoogleTest finds this by argument type and prints the mode in place of the raw bytes of the
// struct.
void PrintTo(const CrashCase& crash, std::ostream* out)
{
    *out << crash.mode;
}

// Both "abort" and "terminate" end in SIGABRT, so only the code in the report tells them apart.
// They name no innermost function.
const CrashCase kCrashCases[] = {
    {"null", SIGSEGV, "exception: Access violation (0xc0000005)\n", "crashChildReadNull"},
    {"divide", SIGFPE, "exception: Integer divide by zero (0xc0000094)\n", "crashChildDivide"},
    {"abort", SIGABRT, "exception: Unknown exception (0x40000015)\n", nullptr},
    {"overflow", SIGSEGV, "exception: Stack overflow (0xc00000fd)\n", "crashChildRecurse"},
    {"terminate", SIGABRT, "exception: Unknown exception (0xe06d7363)\n", nullptr},
};

} // namespace

class CrashReportTest : public ::testing::TestWithParam<CrashCase>
{};

TEST_P(CrashReportTest, ChildLeavesReportAndEndsByItsSignal)
{
    const CrashCase& crash = GetParam();
    TempDir dir;
    ChildProcess child(PLATFORM_TEST_CHILD, {crash.mode}, dir.path());
    // A child killed by a signal is reported as 128 plus its number, so SIGSEGV, 11 on Linux,
    // gives 139.
    ASSERT_EQ(child.waitForExit(60s), 128 + crash.signal) << child.errors();

    const fs::path reportPath = dir.path() / "crashreport.log";
    const std::string report = readFile(reportPath);
    ASSERT_FALSE(report.empty()) << child.errors();

    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(report.rfind("== application crashed\napp name: Crash Child\nbuild compiler: test compiler\n"
                           "build date: Jan 01 2026\nbuild type: Release\ncrash date: ",
                           0),
              0u)
        << report;
    EXPECT_NE(report.find(crash.exceptionLine), std::string::npos) << report;
    // Frame 0 is required and further frames are optional. The final newline before the end
    // demands an empty line that closes the report.
    const boost::regex layout("crash date: [A-Z][a-z]{2} \\d{2} \\d{4} \\d{2}:\\d{2}:\\d{2}\n"
                              "exception: [^\n]+ \\(0x[0-9a-f]{8}\\)\n"
                              "exception address: 0x[0-9a-f]{8,16}\n"
                              "  backtrace:\n"
                              "    0: [^\n]+ \\[0x[0-9A-F]{16}\\]\n"
                              "(    \\d+: [^\n]+ \\[0x[0-9A-F]{16}\\]\n)*"
                              "\n$");
    EXPECT_TRUE(boost::regex_search(report, layout)) << report;
    if (crash.innermostFunction) {
        // The function must stand in frame 0, so frames of the crash handler itself may not come
        // before it in the backtrace.
        const boost::regex frame(std::string("    0: ") + PLATFORM_TEST_CHILD + "\\(" + crash.innermostFunction +
                                 "\\+0x[0-9a-f]+\\) \\[0x[0-9A-F]{16}\\]\n");
        EXPECT_TRUE(boost::regex_search(report, frame)) << report;
    }

    // Standard error carries the report and where it was saved.
    EXPECT_NE(child.errors().find(crash.exceptionLine), std::string::npos);
    EXPECT_NE(child.errors().find("Crash report saved to file " + reportPath.string() + "\n"), std::string::npos)
        << child.errors();
}

// The mode becomes part of the test name, so modes must be unique and contain only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Faults, CrashReportTest, ::testing::ValuesIn(kCrashCases),
                         [](const auto& info) { return std::string(info.param.mode); });

TEST(CrashHandlerTest, ReportsAccumulateInOneFile)
{
    TempDir dir;
    for (int run = 0; run < 2; ++run) {
        ChildProcess child(PLATFORM_TEST_CHILD, {"null"}, dir.path());
        ASSERT_EQ(child.waitForExit(60s), 128 + SIGSEGV) << child.errors();
    }
    const std::string report = readFile(dir.path() / "crashreport.log");
    // Two headers show that the second crash was appended and did not overwrite the first.
    EXPECT_EQ(countOf(report, "== application crashed\n"), 2u);
    EXPECT_EQ(report.rfind("== application crashed\n", 0), 0u);
}

TEST(CrashHandlerTest, UnwritableReportStillEndsTheProcessAndSaysSo)
{
    TempDir dir;
    // A directory with the report's name makes opening the file fail for any user, which removing
    // write permission would not do for root.
    fs::create_directory(dir.path() / "crashreport.log");
    ChildProcess child(PLATFORM_TEST_CHILD, {"null"}, dir.path());
    ASSERT_EQ(child.waitForExit(60s), 128 + SIGSEGV) << child.errors();
    EXPECT_NE(child.errors().find("exception: Access violation (0xc0000005)\n"), std::string::npos);
    EXPECT_NE(child.errors().find("Failed to save crash report!\n"), std::string::npos) << child.errors();
}

TEST(CrashHandlerTest, SignalsMapOntoExceptionCodes)
{
    struct Case
    {
        int signal;
        int code;
        // Marks a fault as a stack overflow. With it SIGSEGV gives 0xC00000FD whereas the plain
        // fault gives 0xC0000005.
        bool overflow;
        uint32_t expected;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, 0xC0000005}, {SIGSEGV, SEGV_ACCERR, true, 0xC00000FD},
        {SIGBUS, BUS_ADRALN, false, 0x80000002},   {SIGBUS, BUS_ADRERR, false, 0xC0000006},
        {SIGFPE, FPE_INTDIV, false, 0xC0000094},   {SIGFPE, FPE_INTOVF, false, 0xC0000095},
        {SIGFPE, FPE_FLTDIV, false, 0xC000008E},   {SIGFPE, FPE_FLTINV, false, 0xC0000090},
        {SIGFPE, FPE_FLTOVF, false, 0xC0000091},   {SIGFPE, FPE_FLTUND, false, 0xC0000093},
        {SIGFPE, FPE_FLTRES, false, 0xC000008F},   {SIGFPE, FPE_FLTSUB, false, 0xC000008C},
        {SIGILL, ILL_ILLOPC, false, 0xC000001D},   {SIGILL, ILL_PRVOPC, false, 0xC0000096},
        {SIGTRAP, TRAP_BRKPT, false, 0x80000003},  {SIGTRAP, TRAP_TRACE, false, 0x80000004},
    };
    for (const Case& c : cases)
        EXPECT_EQ(crashExceptionCode(c.signal, c.code, c.overflow), c.expected) << c.signal << " " << c.code;

    EXPECT_STREQ(crashExceptionName(0xC0000005), "Access violation");
    EXPECT_STREQ(crashExceptionName(0xC00000FD), "Stack overflow");
    EXPECT_STREQ(crashExceptionName(0x80000001), "Guard page");
    // Codes without an entry, 0 included, still give a printable name.
    EXPECT_STREQ(crashExceptionName(0xE0000001), "Unknown exception");
    EXPECT_STREQ(crashExceptionName(0), "Unknown exception");
}
