#pragma once

#include "framework/core/Clock.h"

#include <cstdint>

/// Measures milliseconds of a per-frame clock (by default `g_clock`).
class Timer
{
public:
    explicit Timer(const Clock& clock = g_clock) : m_clock(&clock) { restart(); }

    void restart()
    {
        m_start = m_clock->millis();
        m_stopped = false;
    }
    void stop() { m_stopped = true; }

    int64_t startTicks() const { return m_start; }
    int64_t ticksElapsed() const { return m_clock->millis() - m_start; }
    float timeElapsed() const { return float(ticksElapsed()) / 1000.0f; }
    bool running() const { return !m_stopped; }

private:
    const Clock* m_clock;
    int64_t m_start = 0;
    bool m_stopped = false;
};

/// Measures microseconds of a per-frame clock (by default `g_clock`).
class MicroTimer
{
public:
    explicit MicroTimer(const Clock& clock = g_clock) : m_clock(&clock) { restart(); }

    void restart() { m_start = m_clock->micros(); }
    int64_t ticksElapsed() const { return m_clock->micros() - m_start; }
    /// Moves the start so that ticksElapsed() now returns `elapsed`.
    void adjust(int64_t elapsed) { m_start = m_clock->micros() - elapsed; }

private:
    const Clock* m_clock;
    int64_t m_start = 0;
};
