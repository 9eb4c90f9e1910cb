#pragma once

#include "framework/core/Event.h"

#include <cstdint>

class Clock;

/// An event due `delay` milliseconds after its creation on the per-frame clock, run once
/// (max cycles 1), a fixed number of times, or every `delay` until cancelled (max cycles 0).
class ScheduledEvent : public Event
{
public:
    ScheduledEvent(Callback callback, int delay, int maxCycles, const Clock& clock);

    void execute() override;
    /// Re-arms the event for its next cycle; false when it is finished (its callback is then released).
    bool nextCycle();

    /// The due time as scripts see it: the low 32 bits of the tick count.
    int ticks() const { return int(int32_t(uint32_t(m_ticks))); }
    /// Milliseconds until due; negative once overdue.
    int remainingTicks() const;
    int delay() const { return m_delay; }
    int maxCycles() const { return m_maxCycles; }
    int cyclesExecuted() const { return m_cyclesExecuted; }

    /// Due times are compared as signed 32-bit differences, so they survive the counter wrapping.
    bool isDueAfter(const ScheduledEvent& other) const { return int32_t(uint32_t(m_ticks - other.m_ticks)) > 0; }

private:
    const Clock* m_clock;
    int64_t m_ticks;
    int m_delay;
    int m_maxCycles;
    int m_cyclesExecuted = 0;
};

using ScheduledEventPtr = std::shared_ptr<ScheduledEvent>;
