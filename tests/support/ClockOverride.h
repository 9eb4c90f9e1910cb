#pragma once

#include "framework/core/Clock.h"

#include <utility>

/// Puts a clock over the test's own time source in place of the global one, and the old clock back
/// however the test ends: a source left behind would outlive what it reads, and a stopped clock would
/// stall the next test run in the same process.
class ClockOverride
{
public:
    explicit ClockOverride(Clock::TimeSource source) : m_saved(g_clock)
    {
        g_clock = Clock(std::move(source));
        g_clock.update();
    }
    ~ClockOverride() { g_clock = m_saved; }

    ClockOverride(const ClockOverride&) = delete;
    ClockOverride& operator=(const ClockOverride&) = delete;

private:
    Clock m_saved;
};
