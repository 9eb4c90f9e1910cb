#pragma once

#include "framework/core/Event.h"
#include "framework/core/ScheduledEvent.h"
#include "framework/core/Timer.h"

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

class Clock;

/// The one place where work is handed to the main thread. Any thread may add events; only the main
/// thread polls. The mutex is held only while the queues are touched, never while a callback runs,
/// and nothing is logged under it (a log handler posts back into this dispatcher).
class EventDispatcher
{
public:
    explicit EventDispatcher(const Clock& clock = g_clock);

    EventPtr addEvent(Event::Callback callback, bool pushFront = false);
    ScheduledEventPtr scheduleEvent(Event::Callback callback, int delay);
    ScheduledEventPtr cycleEvent(Event::Callback callback, int delay);

    /// Runs the due scheduled events, then the queued ones, in bounded rounds.
    void poll();
    /// Runs what is queued (bounded, see the .cpp), cancels what is scheduled, and disables the dispatcher.
    void shutdown();

    /// Upper bound of queued-event rounds in one poll; a callback that keeps adding events waits for
    /// the next frame instead of stalling this one.
    static constexpr int kMaxPollRounds = 51;

private:
    ScheduledEventPtr addScheduled(Event::Callback callback, int delay, int maxCycles);
    void pushScheduled(const ScheduledEventPtr& event);
    void warnNotEmptying();

    const Clock& m_clock;
    std::mutex m_mutex;
    std::deque<EventPtr> m_eventList;
    std::vector<ScheduledEventPtr> m_scheduledEventList; ///< a min-heap on due time
    bool m_disabled = false;
    std::optional<Timer> m_watchdog;
};

extern EventDispatcher g_dispatcher;
