#pragma once

#include "framework/core/Clock.h"

#include <cstdint>

/// A per-frame clock whose time the test sets; `advance` moves it and updates it like a new frame.
class ManualClock
{
public:
    ManualClock() : m_clock([this] { return m_now; }) { m_clock.update(); }

    void setMicros(int64_t micros)
    {
        m_now = micros;
        m_clock.update();
    }
    void advanceMicros(int64_t micros) { setMicros(m_now + micros); }
    void advanceMillis(int64_t millis) { advanceMicros(millis * 1000); }

    Clock& clock() { return m_clock; }
    operator const Clock&() const { return m_clock; }

private:
    int64_t m_now = 0;
    Clock m_clock;
};
