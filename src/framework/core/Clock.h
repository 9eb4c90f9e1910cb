#pragma once

#include <cstdint>
#include <functional>

/// The per-frame clock: the main loop updates it once per frame, so everything done in one frame
/// (due times, animations, walking) sees the same time. Written only by the main thread.
class Clock
{
public:
    /// Where the clock reads the time, in microseconds since the process started.
    using TimeSource = std::function<int64_t()>;

    Clock();
    /// A clock over another time source; tests drive the frame machinery with one.
    explicit Clock(TimeSource source);

    void update();

    int64_t micros() const { return m_micros; }
    /// The value before the last update.
    int64_t previousMicros() const { return m_previousMicros; }
    int64_t millis() const { return m_millis; }
    /// Single precision on purpose: scripts see the same rounding as every other build.
    float seconds() const { return m_seconds; }

    static int64_t systime_micros();
    static int64_t systime_millis();

private:
    TimeSource m_source;
    int64_t m_micros = 0;
    int64_t m_previousMicros = 0;
    int64_t m_millis = 0;
    float m_seconds = 0;
};

extern Clock g_clock;
