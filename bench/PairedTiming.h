#pragma once

#include <ctime>

// Paired runs: on a shared machine the load changes between benchmarks, so paired benchmarks run
// project and floor in turn within each iteration, each timed by the thread's CPU clock.

inline double threadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

/// Nanoseconds of this thread's CPU time that `work` took.
template <typename Work> double timed(Work&& work)
{
    const double start = threadCpuNanoseconds();
    work();
    return threadCpuNanoseconds() - start;
}
