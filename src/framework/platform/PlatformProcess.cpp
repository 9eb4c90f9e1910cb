/*
 * Starts programs without a shell and finds or kills processes by their window class. Both ways of
 * starting one meet in spawnDetached, which resets the child's signal state, spawns it and leaves
 * a detached thread to collect its exit status. The window questions go to X11WindowLookup, and
 * only the kill itself happens here.
 */
#include "framework/platform/PlatformProcess.h"

#include "framework/platform/Platform.h"
#include "framework/platform/X11WindowLookup.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace PlatformProcess {

bool spawnDetached(const std::string& program, const std::vector<std::string>& argv, bool searchPath)
{
    if (program.empty())
        return false;

    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    // posix_spawn wants non-const pointers but does not write through them. They point into
    // `argv`, which must stay unchanged until the spawn returns.
    for (const std::string& arg : argv)
        pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);

    // The client blocks SIGINT and SIGTERM in every thread; the started program gets them back.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return false;
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    // An ignored signal stays ignored across exec, so SIGPIPE is also put back to its default
    // action.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The mask and the default set take effect only when their flags are set.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int result = searchPath ? posix_spawnp(&pid, program.c_str(), nullptr, &attributes, pointers.data(), environ)
                                  : posix_spawn(&pid, program.c_str(), nullptr, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself instead of setting errno.
    if (result != 0)
        return false;

    // The child outlives nothing of ours, but its exit status must be collected by someone.
    std::thread([pid] {
        // Retries when a signal interrupts the wait, as giving up would leave the child a zombie.
        // The pid is captured by value because the function returns before the thread ends.
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool spawnFromPath(const std::vector<std::string>& argv)
{
    return !argv.empty() && spawnDetached(argv.front(), argv, true);
}

} // namespace PlatformProcess

bool Platform::spawnProcess(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<std::string> argv;
    argv.reserve(args.size() + 1);
    // By convention the first argument is the program itself, so `args` holds only what follows
    // it.
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    return PlatformProcess::spawnDetached(program, argv, false);
}

int Platform::getProcessId() const
{
    return int(::getpid());
}

bool Platform::isProcessRunning(std::string_view windowClass) const
{
    return X11WindowLookup::windowExists(windowClass);
}

bool Platform::killProcess(std::string_view windowClass)
{
    const auto owner = X11WindowLookup::findWindowOwner(windowClass);
    // A pid of 0 or below would address a whole process group: never.
    if (!owner || *owner <= 0)
        return false;
    return ::kill(*owner, SIGKILL) == 0;
}
