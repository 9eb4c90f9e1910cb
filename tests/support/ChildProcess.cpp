/*
 * Runs a program as a child process and lets a test follow it while it works. The constructor
 * forks, points the child's standard output and error at two temporary files and executes the
 * program; the parent rereads those files whenever it wants the output. Both waiting methods poll
 * through `reap`, which collects the exit status once and remembers it. The destructor ends a
 * child still running and removes the files.
 */
#include "support/ChildProcess.h"
#include "support/Files.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& workingDir)
{
    static int serial = 0;
    // The process id keeps test programs running side by side apart, and the counter separates
    // several children of one test.
    const std::string stem = "child-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    m_stdoutPath = std::filesystem::temp_directory_path() / (stem + ".out");
    m_stderrPath = std::filesystem::temp_directory_path() / (stem + ".err");

    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    // execv wants writable pointers closed by a null. They point into `argStrings`, which must
    // therefore not change any more.
    std::vector<char*> argv;
    for (std::string& arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    m_pid = fork();
    if (m_pid < 0)
        throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        const int out = open(m_stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(m_stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // `_exit` skips the exit handlers and buffered output copied from the parent. The parent
        // sees a failed start as status 127.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(workingDir.c_str()) != 0)
            _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    // Once reaped, the process id may belong to another process, so it is signalled only before
    // that.
    if (!m_exited && m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove(m_stdoutPath, ignored);
    std::filesystem::remove(m_stderrPath, ignored);
}

void ChildProcess::signal(int signal) const
{
    kill(m_pid, signal);
}

bool ChildProcess::reap()
{
    int status = 0;
    // waitpid gives 0 while the child runs. It can collect a child only once, hence the check of
    // `m_exited` first.
    if (m_exited || waitpid(m_pid, &status, WNOHANG) != m_pid)
        return m_exited;
    m_exited = true;
    // Death by a signal becomes 128 plus its number: SIGKILL, 9, gives 137.
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (reap())
            return m_status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The child keeps running after a timeout, so a caller may wait again; the destructor is what
    // kills it.
    return std::nullopt;
}

bool ChildProcess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (output().find(text) != std::string::npos)
            return true;
        // The text may have been written between the read above and the exit, so the finished
        // output is searched once more.
        if (reap())
            return output().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string ChildProcess::output() const
{
    return readFile(m_stdoutPath);
}

std::string ChildProcess::errors() const
{
    return readFile(m_stderrPath);
}
