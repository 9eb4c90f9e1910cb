/*
 * Runs a callback on a schedule: execute runs and counts a cycle, then nextCycle moves the due
 * time on or drops the callback.
 */
#include "framework/core/ScheduledEvent.h"

#include "framework/core/Clock.h"

ScheduledEvent::ScheduledEvent(Callback callback, int delay, int maxCycles, const Clock& clock)
    : Event(std::move(callback)), m_clock(&clock), m_ticks(clock.millis() + delay), m_delay(delay),
      m_maxCycles(maxCycles)
{}

void ScheduledEvent::execute()
{
    const bool cyclesLeft = m_maxCycles == 0 || m_cyclesExecuted < m_maxCycles;
    if (!m_canceled && m_callback && cyclesLeft) {
        // The copy keeps the function alive while it runs, since the last cycle clears m_callback
        // before the call.
        Callback callback = m_callback;
        m_executed = true;
        if (m_maxCycles != 0 && m_cyclesExecuted + 1 >= m_maxCycles)
            m_callback = nullptr;
        callback();
    } else {
        m_callback = nullptr;
    }
    ++m_cyclesExecuted;
}

bool ScheduledEvent::nextCycle()
{
    if (m_callback && !m_canceled && (m_maxCycles == 0 || m_cyclesExecuted < m_maxCycles)) {
        // Counts from the previous due time, so lateness doesn't shift the schedule: due at 1000
        // with delay 100 and run at 1030, it is next due at 1100.
        m_ticks += m_delay;
        return true;
    }
    m_callback = nullptr;
    return false;
}

int ScheduledEvent::remainingTicks() const
{
    return int(int32_t(uint32_t(m_ticks - m_clock->millis())));
}
