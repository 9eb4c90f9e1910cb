/*
 * Takes one time reading per update and derives every unit from it, so the getters agree.
 */
#include "framework/core/Clock.h"

#include "framework/util/time.h"

Clock::Clock() : Clock(&stdext::micros) {}

Clock::Clock(TimeSource source) : m_source(std::move(source)) {}

void Clock::update()
{
    m_previousMicros = m_micros;
    m_micros = m_source();
    m_millis = m_micros / 1000;
    // Rounded to float before dividing, so microseconds beyond 2^24 (about 17 seconds) lose low
    // digits.
    m_seconds = float(double(m_micros)) / 1000000.0f;
}

int64_t Clock::systime_micros()
{
    return stdext::systime_micros();
}

int64_t Clock::systime_millis()
{
    return stdext::systime_millis();
}
