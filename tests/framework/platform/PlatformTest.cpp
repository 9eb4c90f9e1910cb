/*
 * Exercises the platform layer against the real system: processes, files, directories, system
 * facts and window lookup. Where a call would open a browser or file manager, a Platform is built
 * with a recording opener, so the test sees the command line without running it. Results that
 * arrive later, from a spawned shell or the event dispatcher, are polled for with a deadline so
 * that a failure cannot hang the run. Tests that change the environment or current directory
 * affect the whole process and put a state back before they end.
 */
#include "framework/platform/Platform.h"
#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"

#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

/// Records what would have been run instead of running it.
struct OpenerRecorder
{
    std::vector<std::vector<std::string>> calls;
    // What the opener reports back to Platform; setting it to false plays a failed launch.
    bool result = true;

    Platform::ShellOpener opener()
    {
        // The lambda keeps a pointer to this recorder, so the recorder must outlive the Platform
        // that holds the opener. The tests get this by declaring the recorder first, since locals
        // are destroyed in reverse order.
        return [this](const std::vector<std::string>& argv) {
            calls.push_back(argv);
            return result;
        };
    }
};

} // namespace

TEST(PlatformTest, SpawnProcessPassesEveryArgumentUnchanged)
{
    TempDir dir;
    const fs::path out = dir.path() / "args.txt";
    // Each entry would change if it were joined into one command line or read again by a shell:
    // spaces, quotes, a trailing backslash, an empty string, an expansion and non-ASCII text.
    const std::vector<std::string> tricky{"a b", "say \"hi\"", "back\\slash\\", "", "'single'", "$HOME;`id`", "ünï"};
    // With `sh -c` the first argument after the script becomes `$0`, here the output path, and the
    // rest become `$@`. The script writes to a `.tmp` file and then renames it, so the output path
    // appears only once the text is complete and the waiting loop cannot read half of it.
    std::vector<std::string> args{"-c", "printf '[%s]\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"", out.string()};
    args.insert(args.end(), tricky.begin(), tricky.end());

    ASSERT_TRUE(g_platform.spawnProcess("/bin/sh", args));

    std::string expected;
    for (const std::string& arg : tricky)
        expected += "[" + arg + "]\n";
    // Spawning does not wait for the shell to finish, hence the polling. If the file never
    // appears, the loop ends after ten seconds and the comparison below fails.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(readFile(out), expected);
}

TEST(PlatformTest, SpawnProcessOfAMissingProgramFails)
{
    EXPECT_FALSE(g_platform.spawnProcess("/nonexistent/program", {}));
    EXPECT_FALSE(g_platform.spawnProcess("", {}));
}

TEST(PlatformTest, OpenUrlOpensOnlyWebAddresses)
{
    struct Case
    {
        std::string address;
        std::string opened;
    };
    const Case cases[] = {
        {"example.com/path", "http://example.com/path"},
        {"https://example.com", "https://example.com"},
        {"http://example.com", "http://example.com"},
        {"www.example.com/?q=http://other", "http://www.example.com/?q=http://other"},
        {"file:///etc/passwd", "http://file:///etc/passwd"},
        {"/usr/bin/xterm", "http:///usr/bin/xterm"},
        {"--help", "http://--help"},
        {"HTTPS://example.com", "http://HTTPS://example.com"},
    };
    for (const Case& c : cases) {
        OpenerRecorder recorder;
        Platform platform(recorder.opener());
        EXPECT_TRUE(platform.openUrl(c.address, true));
        ASSERT_EQ(recorder.calls.size(), 1u) << c.address;
        EXPECT_EQ(recorder.calls[0], (std::vector<std::string>{"xdg-open", c.opened})) << c.address;
    }
}

TEST(PlatformTest, OpenNowReportsTheOpenerResultLaterAlwaysTrue)
{
    OpenerRecorder recorder;
    recorder.result = false;
    Platform platform(recorder.opener());
    EXPECT_FALSE(platform.openUrl("example.com", true));

    // Drops the call made by the immediate open, so the count of one below belongs to the deferred
    // open alone.
    recorder.calls.clear();
    // A deferred open returns before the opener has run, so true here says nothing about the
    // launch, even though this recorder would report false.
    EXPECT_TRUE(platform.openUrl("example.com", false));
    EXPECT_TRUE(recorder.calls.empty());

    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (recorder.calls.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        // The deferred call is delivered from this thread while it polls, so the loop has to
        // advance the clock and run the dispatcher itself; sleeping alone would not bring it
        // about.
        g_clock.update();
        g_dispatcher.poll();
    }
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0], (std::vector<std::string>{"xdg-open", "http://example.com"}));
}

TEST(PlatformTest, OpenDirOpensOnlyExistingDirectoriesByAbsolutePath)
{
    TempDir dir;
    writeFile(dir.path() / "file.txt", "x");
    // The leading dash matters: passed on as typed, the name would look like an option to the
    // program that opens it. The absolute path checked below begins with a slash instead.
    fs::create_directory(dir.path() / "-sub");

    OpenerRecorder recorder;
    Platform platform(recorder.opener());
    EXPECT_TRUE(platform.openDir(dir.path().string(), true));
    EXPECT_FALSE(platform.openDir((dir.path() / "file.txt").string(), true));
    // The directory check runs at once even for a deferred open, so a missing path is reported as
    // false rather than true.
    EXPECT_FALSE(platform.openDir((dir.path() / "missing").string(), false));
    EXPECT_FALSE(platform.openDir("", true));

    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_TRUE(platform.openDir("-sub", true));
    // Restored before the assertions, because a failing ASSERT returns at once and would leave
    // later tests in the temporary directory.
    fs::current_path(previous);

    // Five calls were made but two reached the opener: the file, the missing path and the empty
    // path were turned away earlier.
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0], (std::vector<std::string>{"xdg-open", dir.path().string()}));
    EXPECT_EQ(recorder.calls[1], (std::vector<std::string>{"xdg-open", (dir.path() / "-sub").string()}));
}

TEST(PlatformTest, FileOperations)
{
    TempDir dir;
    const std::string a = (dir.path() / "a.txt").string();
    const std::string b = (dir.path() / "b.txt").string();
    const std::string missing = (dir.path() / "missing").string();
    writeFile(a, "first");
    writeFile(b, "old");

    EXPECT_TRUE(g_platform.fileExists(a));
    EXPECT_FALSE(g_platform.fileExists(dir.path().string()));
    EXPECT_FALSE(g_platform.fileExists(missing));

    // The target already exists with other text, so this also checks that copying overwrites.
    EXPECT_TRUE(g_platform.copyFile(a, b));
    EXPECT_EQ(readFile(b), "first");
    EXPECT_FALSE(g_platform.copyFile(missing, b));
    EXPECT_FALSE(g_platform.copyFile(dir.path().string(), b));

    writeFile(b, "replaced");
    // Renaming onto an existing file replaces it: `a` takes the text of `b`, and `b` is gone.
    EXPECT_TRUE(g_platform.renameFile(b, a));
    EXPECT_EQ(readFile(a), "replaced");
    EXPECT_FALSE(fs::exists(b));
    EXPECT_FALSE(g_platform.renameFile(missing, b));

    EXPECT_FALSE(g_platform.removeFile(missing));
    EXPECT_FALSE(g_platform.removeFile(dir.path().string()));
    EXPECT_TRUE(g_platform.removeFile(a));
    EXPECT_FALSE(fs::exists(a));
}

TEST(PlatformTest, FileModificationTimeInSecondsSince1970)
{
    TempDir dir;
    const fs::path file = dir.path() / "f";
    writeFile(file, "x");
    // The first entry is the access time and the second the modification time. They differ so that
    // reading the wrong one shows, and the 999999999 nanoseconds show that the fraction is cut
    // off: the result is 1700000123, not 1700000124.
    const timespec times[2] = {{1700000000, 0}, {1700000123, 999999999}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(g_platform.getFileModificationTime(file.string()), 1700000123u);

    // A time before 1970 gives 0 instead of wrapping to a huge unsigned number. A missing file
    // gives 0 too, so callers cannot tell the two apart.
    const timespec before1970[2] = {{0, 0}, {-5000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), before1970, 0), 0);
    EXPECT_EQ(g_platform.getFileModificationTime(file.string()), 0u);
    EXPECT_EQ(g_platform.getFileModificationTime((dir.path() / "missing").string()), 0u);
}

TEST(PlatformTest, DirectoriesEndWithSlash)
{
    TempDir dir;
    setenv("TMPDIR", dir.path().c_str(), 1);
    EXPECT_EQ(g_platform.getTempPath(), dir.path().string() + "/");
    unsetenv("TMPDIR");

    const std::string working = g_platform.getWorkingDir();
    ASSERT_FALSE(working.empty());
    EXPECT_EQ(working.back(), '/');
    EXPECT_TRUE(fs::equivalent(working, fs::current_path()));
}

TEST(PlatformTest, SystemFactsDescribeThisMachine)
{
    EXPECT_FALSE(g_platform.getCPUName().empty());
    EXPECT_GT(g_platform.getTotalSystemMemory(), 64.0 * 1024 * 1024);

    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    const std::string os = g_platform.getOSName();
    EXPECT_NE(os.find(std::string(" (build ") + system.release + ")"), std::string::npos) << os;
    // The previous check has ruled out `npos`, so a position above 0 means that some system name
    // stands before the build part.
    EXPECT_GT(os.find(" (build "), 0u) << os;
    if (std::string_view(system.machine) == "x86_64") {
        // The suffix `, 64-bit` is eight characters long.
        EXPECT_EQ(os.substr(os.size() - 8), ", 64-bit") << os;
    }

    EXPECT_GT(g_platform.getProcessId(), 0);
    EXPECT_EQ(g_platform.nativeTraceback("here", 1, 2), "\nat:\n\t[C++]: here");
    EXPECT_EQ(g_platform.nativeTraceback(""), "\nat:\n\t[C++]: ");
}

TEST(PlatformTest, CommandLineArgsAreTheProcessArgumentsUnchanged)
{
    TempDir dir;
    ChildProcess child(PLATFORM_TEST_CHILD, {"args", "two words", "", "ünï \"q\""}, dir.path());
    ASSERT_EQ(child.waitForExit(30s), 0) << child.errors();
    // The child fills its vector with one dummy entry before asking for the arguments. That entry
    // is absent here, so the call replaces the contents, and the program path comes first.
    EXPECT_EQ(child.output(), std::string("[") + PLATFORM_TEST_CHILD + "]\n[args]\n[two words]\n[]\n[ünï \"q\"]\n");
}

TEST(PlatformTest, WindowLookupWithoutDisplayFindsNothing)
{
    const char* previous = std::getenv("DISPLAY");
    // Copied because changing the variable may invalidate the pointer from `getenv`; later
    // `previous` serves only to tell whether it was set.
    const std::string saved = previous ? previous : "";
    for (const char* display : {static_cast<const char*>(nullptr), ":9731"}) {
        if (display)
            setenv("DISPLAY", display, 1);
        else
            unsetenv("DISPLAY");
        EXPECT_FALSE(g_platform.isProcessRunning("Velmora"));
        EXPECT_FALSE(g_platform.killProcess("Velmora"));
    }
    if (previous)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
