/*
 * Elapsed time and sleeping use the monotonic clock, so setting the system time does not disturb
 * them; the systime functions read the wall clock, which can jump. Both sleeps turn a duration
 * into an absolute deadline and share one waiting loop. The timer slack state is kept per thread.
 */
#include "framework/util/time.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <limits>
#include <sys/prctl.h>

namespace stdext {

namespace {
using SteadyClock = std::chrono::steady_clock;

// Taken by a static initialiser, before main runs: the origin of micros() and millis().
const SteadyClock::time_point g_processStart = SteadyClock::now();

int64_t monotonicNanos()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int64_t saturatingAdd(int64_t a, int64_t b)
{
    // The test rearranges the sum so that it cannot overflow itself; only a positive b is guarded,
    // which suits the unsigned durations passed in.
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b)
        return std::numeric_limits<int64_t>::max();
    return a + b;
}

void sleepUntilMonotonic(int64_t targetNanos)
{
    timespec target{};
    target.tv_sec = time_t(targetNanos / 1'000'000'000);
    target.tv_nsec = long(targetNanos % 1'000'000'000);
    // clock_nanosleep returns EINTR when a signal handler ran; the deadline is absolute, so just sleep again.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
    }
}

struct ThreadTimer
{
    // Kept apart from the result so that a failed request is not repeated on each call.
    bool tried = false;
    bool available = false;
};
thread_local ThreadTimer t_timer;
} // namespace

int64_t micros()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - g_processStart).count() / 1000;
}

int64_t millis()
{
    return micros() / 1000;
}

void millisleep(uint32_t ms)
{
    // Widened before multiplying: 5000 ms is 5,000,000,000 ns, more than 32 bits hold.
    sleepUntilMonotonic(saturatingAdd(monotonicNanos(), int64_t(ms) * 1'000'000));
}

bool has_high_resolution_timer()
{
    if (!t_timer.tried) {
        t_timer.tried = true;
        t_timer.available = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    }
    return t_timer.available;
}

void microsleep(uint32_t us)
{
    // The answer is ignored: without the fine slack the sleep still happens, only less precisely.
    has_high_resolution_timer();
    sleepUntilMonotonic(saturatingAdd(monotonicNanos(), int64_t(us) * 1000));
}

int64_t systime_micros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t systime_millis()
{
    return systime_micros() / 1000;
}

} // namespace stdext
