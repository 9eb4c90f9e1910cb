/*
 * Tests finding and killing processes through their X11 windows, on a private X server.
 * XvfbDisplay starts the server, points DISPLAY at it and creates windows with a chosen class,
 * process id and host name. Sleeper supplies real processes to name as owners, so a kill is
 * observed through the signal that ended the child. If no server can be started the test is
 * skipped.
 */
#include "framework/platform/Platform.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <csignal>
#include <cstdlib>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Xlib's macros (None, Bool, Status) clash with names inside GoogleTest: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

/// A private X server for one test, with DISPLAY pointing at it while the test runs.
class XvfbDisplay
{
public:
    // Each early return leaves `m_display` null, which the test reads as a reason to skip. DISPLAY
    // is changed only after the connection has opened, so a failed start leaves nothing to
    // restore.
    XvfbDisplay()
    {
        if (!fs::exists("/usr/bin/Xvfb"))
            return;
        // The server picks a free display number itself and prints it, so parallel tests never collide.
        m_server = std::make_unique<ChildProcess>(
            "/usr/bin/Xvfb", std::vector<std::string>{"-displayfd", "1", "-nolisten", "tcp"}, m_dir.path());
        // The newline marks the number as complete; without waiting for it, a partial number could
        // be read. An output of `12` and a newline becomes `:12`.
        if (!m_server->waitForOutput("\n", 10s))
            return;
        const std::string number = m_server->output();
        m_name = fmt::format(":{}", number.substr(0, number.find('\n')));
        m_display = XOpenDisplay(m_name.c_str());
        if (!m_display)
            return;
        const char* previous = std::getenv("DISPLAY");
        m_previous = previous ? std::optional<std::string>(previous) : std::nullopt;
        setenv("DISPLAY", m_name.c_str(), 1);
    }
    ~XvfbDisplay()
    {
        // The connection is closed before the server is told to stop, since Xlib by default ends
        // the whole process when a server connection breaks.
        if (m_display) {
            XCloseDisplay(m_display);
            if (m_previous)
                setenv("DISPLAY", m_previous->c_str(), 1);
            else
                unsetenv("DISPLAY");
        }
        if (m_server)
            m_server->signal(SIGTERM);
    }

    Display* display() const { return m_display; }

    /// A mapped top-level window of the given class that claims to belong to `pid`.
    void createWindow(const char* windowClass, long pid, const char* clientMachine = nullptr)
    {
        const Window window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 10, 10, 0, 0, 0);
        std::string name = "probe";
        // XClassHint takes non-const pointers, hence the writable copies. The first is the
        // instance name, `probe` for each window, and the second is the class.
        std::string className = windowClass;
        XClassHint hint{name.data(), className.data()};
        XSetClassHint(m_display, window, &hint);
        // For format 32 Xlib reads an array of `long`, even where `long` has 64 bits, which is why
        // `pid` is a `long` and not a `pid_t`.
        XChangeProperty(m_display, window, XInternAtom(m_display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
        if (clientMachine) {
            std::string machine = clientMachine;
            char* list[] = {machine.data()};
            XTextProperty text{};
            XStringListToTextProperty(list, 1, &text);
            XSetWMClientMachine(m_display, window, &text);
            XFree(text.value);
        }
        XMapWindow(m_display, window);
        // Requests are buffered; this waits until the server has processed them, so a lookup made
        // after the return can find the window.
        XSync(m_display, False);
    }

private:
    TempDir m_dir;
    std::string m_name;
    std::unique_ptr<ChildProcess> m_server;
    Display* m_display = nullptr;
    std::optional<std::string> m_previous;
};

/// A process that only waits to be killed.
class Sleeper
{
public:
    Sleeper()
    {
        char program[] = "/bin/sleep";
        char seconds[] = "60";
        char* argv[] = {program, seconds, nullptr};
        // On failure `posix_spawn` returns an error number and may leave the pid unspecified, so
        // it is set back to -1.
        if (posix_spawn(&m_pid, program, nullptr, nullptr, argv, environ) != 0)
            m_pid = -1;
    }
    ~Sleeper()
    {
        // Once a status has been collected the system may give the pid to another process, so only
        // a child not yet waited for is killed. Waiting afterwards leaves no zombie behind.
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    pid_t pid() const { return m_pid; }

    /// The signal that ended it, or nothing while it still runs after `timeout`.
    std::optional<int> endingSignal(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_status = status;
                // A normal exit gives 0, which is no signal number, so it stays distinct from both
                // a kill and the empty result.
                return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            }
            std::this_thread::sleep_for(10ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }

private:
    pid_t m_pid = -1;
    // Set once the child has been reaped; the destructor then leaves the pid alone.
    std::optional<int> m_status;
};

} // namespace

TEST(WindowLookupTest, FindsWindowsByClassAndKillsOnlyLocalOwners)
{
    XvfbDisplay x;
    if (!x.display())
        GTEST_SKIP() << "no X server (Xvfb) can be started here";

    Sleeper local;
    Sleeper remote;
    ASSERT_GT(local.pid(), 0);
    ASSERT_GT(remote.pid(), 0);
    char host[256]{};
    // The last byte is held back, so the zero-filled buffer stays terminated even if the name is
    // cut short.
    gethostname(host, sizeof(host) - 1);
    x.createWindow("VelmoraProbe", local.pid(), host);
    // The pid belongs to a live process on this machine while the window names another host, so a
    // kill that ignored the host would end `remote`.
    x.createWindow("RemoteProbe", remote.pid(), "elsewhere.invalid");
    x.createWindow("NoOwner", 0);

    EXPECT_TRUE(g_platform.isProcessRunning("VelmoraProbe"));
    EXPECT_TRUE(g_platform.isProcessRunning("RemoteProbe"));
    EXPECT_FALSE(g_platform.isProcessRunning("probe")) << "the instance name is not the class";
    EXPECT_FALSE(g_platform.isProcessRunning("Missing"));
    EXPECT_FALSE(g_platform.isProcessRunning(""));

    EXPECT_FALSE(g_platform.killProcess("Missing"));
    // Pid 0 must be refused: `kill` with 0 signals the caller's whole process group, which would
    // include this test.
    EXPECT_FALSE(g_platform.killProcess("NoOwner"));
    EXPECT_FALSE(g_platform.killProcess("RemoteProbe"));
    EXPECT_FALSE(remote.endingSignal(200ms).has_value());

    EXPECT_TRUE(g_platform.killProcess("VelmoraProbe"));
    // An empty optional never equals a number, so a timeout fails here as well.
    EXPECT_EQ(local.endingSignal(10s), SIGKILL);
}
