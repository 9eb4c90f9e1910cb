#include "framework/app/ExitSignals.h"

#include "framework/app/GraphicalApplication.h"
#include "framework/core/AsyncDispatcher.h"
#include "framework/core/EventDispatcher.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace ExitSignals {

namespace {
// Held by pointer and never destroyed while it runs: a Fatal error exits the process with the relay
// still waiting, and a joinable thread destroyed at exit would abort instead of exiting with 255.
std::thread* g_relay = nullptr;
std::atomic<bool> g_stopping{false};
std::atomic<bool> g_signalled{false};

sigset_t exitSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

void onExitSignal(int signal)
{
    if (signal != SIGINT && signal != SIGTERM)
        return;
    if (g_signalled.exchange(true))
        return;
    g_asyncDispatcher.dispatch([] {
        // Both flags are atomic: the main thread writes them while this runs on the worker.
        if (g_app.isStopping() || g_app.isTerminated())
            return;
        g_dispatcher.addEvent([] { g_app.close(); });
    });
}

void relayLoop()
{
    const sigset_t set = exitSignalSet();
    while (true) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0)
            continue;
        if (g_stopping)
            return;
        onExitSignal(signal);
    }
}
} // namespace

void install()
{
    if (g_relay)
        return;
    const sigset_t set = exitSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    g_stopping = false;
    g_relay = new std::thread(relayLoop);
}

void restoreDefault()
{
    if (!g_relay)
        return;
    g_stopping = true;
    // The signal wakes the relay's sigwait; the flag tells it to leave instead of relaying.
    pthread_kill(g_relay->native_handle(), SIGTERM);
    g_relay->join();
    delete g_relay;
    g_relay = nullptr;
    const sigset_t set = exitSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace ExitSignals
