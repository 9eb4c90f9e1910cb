#pragma once

#include <chrono>

/// Seconds spent by the project and by its floor over the iterations of one benchmark, each side
/// timed separately inside the same iteration.
struct PairedTiming
{
    using Clock = std::chrono::steady_clock;

    /// Runs `work` and adds its duration to `total`.
    template <typename F> static void time(double& total, F&& work)
    {
        const Clock::time_point start = Clock::now();
        work();
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
};
