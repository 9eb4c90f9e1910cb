#pragma once

#include "framework/core/Event.h"
#include "framework/core/EventHandle.h"
#include "framework/core/ScheduledEvent.h"
#include "framework/core/Timer.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

class Clock;
class QueuedEvent;

/// The one place where work is handed to the main thread. Any thread may add events; only the main
/// thread polls. The mutex is held only while the queues are touched, never while a callback runs,
/// and nothing is logged under it (a log handler posts back into this dispatcher).
class EventDispatcher
{
public:
    explicit EventDispatcher(const Clock& clock = g_clock);
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    EventHandle addEvent(Event::Callback callback, bool pushFront = false);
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
    /// Runs one round of at most `count` queued events, taken from `batch` or from events pushed to
    /// the front meanwhile; what the round leaves of the batch goes back in front of the queue.
    void runRound(std::vector<QueuedEvent*>& batch, size_t count);

    const Clock& m_clock;
    std::mutex m_mutex;
    // The queue is m_frontList followed by m_eventList. Appends go to the vector, so that a poll takes
    // a whole round in one swap; the deque holds what was pushed to the front and what a round
    // handed back. Each entry holds the queue's reference of its event.
    std::deque<QueuedEvent*> m_frontList;
    std::vector<QueuedEvent*> m_eventList;
    /// The size of m_frontList, readable without the lock: a round looks at it once per event.
    std::atomic<size_t> m_frontCount{0};
    /// A drained batch kept for its capacity, so that a steady stream of events allocates nothing.
    std::vector<QueuedEvent*> m_spareBatch;
    std::vector<ScheduledEventPtr> m_scheduledEventList; ///< a min-heap on due time
    bool m_disabled = false;
    std::optional<Timer> m_watchdog;
};

extern EventDispatcher g_dispatcher;
