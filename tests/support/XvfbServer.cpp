/*
 * Starts Xvfb as a child process and learns its display number through a pipe. The constructor
 * prepares the arguments, forks, and waits until the server has reported a full line, then points
 * the process's DISPLAY at it. The destructor stops the server, reaps it and unsets DISPLAY, so
 * clients should close their connections before that.
 */
#include "support/XvfbServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);

} // namespace

XvfbServer::XvfbServer(const std::vector<std::string>& extraArguments)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");

    // The child inherits the pipe's write end under the same number, and it stays open across
    // exec, so the number can be passed as text.
    const std::string fd = std::to_string(pipeFds[1]);
    const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    args.insert(args.end(), extraArguments.begin(), extraArguments.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must not change or go away before exec.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    m_pid = fork();
    if (m_pid < 0)
        throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        close(pipeFds[0]);
        // A test that dies takes its server with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        execvp("Xvfb", argv.data());
        // Reached only when exec fails. _exit skips the exit handlers and stream buffers copied
        // from the parent.
        _exit(127);
    }
    // While the parent held its own write end, a server that died would not show as end of file,
    // and the wait would last the full timeout.
    close(pipeFds[1]);

    // The server writes its display number and a newline once it accepts clients.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (number.empty() || number.back() != '\n') {
        // Worked out anew each round, so the timeout bounds the whole wait and not each byte.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd descriptor{pipeFds[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&descriptor, 1, int(left.count())) <= 0)
            break;
        char c;
        const ssize_t got = read(pipeFds[0], &c, 1);
        if (got <= 0 && errno != EINTR)
            break;
        if (got == 1)
            number.push_back(c);
    }
    close(pipeFds[0]);
    if (number.empty() || number.back() != '\n') {
        // The destructor does not run when the constructor throws, so the child is stopped and
        // reaped here.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        throw std::runtime_error("Xvfb did not start");
    }
    // Drops the newline: "42\n" becomes display ":42".
    number.pop_back();
    m_display = ":" + number;
    setenv("DISPLAY", m_display.c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

XvfbServer::~XvfbServer()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    unsetenv("DISPLAY");
}
