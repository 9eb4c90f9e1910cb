#include "framework/core/EventDispatcher.h"

#include "framework/core/Logger.h"

#include <algorithm>

namespace {
// std::*_heap builds a max-heap; "later is less urgent" puts the earliest due time on top.
bool dueLater(const ScheduledEventPtr& a, const ScheduledEventPtr& b)
{
    return a->isDueAfter(*b);
}

// Shut-down drains the queue before the modules' last events may run; an event that keeps
// re-queueing itself must not hang the exit, so the drain gives up after this many polls.
constexpr int kMaxShutdownPolls = 1000;
} // namespace

EventDispatcher::EventDispatcher(const Clock& clock) : m_clock(clock) {}

EventPtr EventDispatcher::addEvent(Event::Callback callback, bool pushFront)
{
    std::lock_guard lock(m_mutex);
    if (m_disabled)
        return std::make_shared<Event>(nullptr);
    auto event = std::make_shared<Event>(std::move(callback));
    if (pushFront)
        m_eventList.push_front(event);
    else
        m_eventList.push_back(event);
    return event;
}

ScheduledEventPtr EventDispatcher::scheduleEvent(Event::Callback callback, int delay)
{
    return addScheduled(std::move(callback), delay, 1);
}

ScheduledEventPtr EventDispatcher::cycleEvent(Event::Callback callback, int delay)
{
    return addScheduled(std::move(callback), delay, 0);
}

ScheduledEventPtr EventDispatcher::addScheduled(Event::Callback callback, int delay, int maxCycles)
{
    std::lock_guard lock(m_mutex);
    if (m_disabled)
        return std::make_shared<ScheduledEvent>(nullptr, delay, maxCycles, m_clock);
    auto event = std::make_shared<ScheduledEvent>(std::move(callback), delay, maxCycles, m_clock);
    m_scheduledEventList.push_back(event);
    std::push_heap(m_scheduledEventList.begin(), m_scheduledEventList.end(), dueLater);
    return event;
}

void EventDispatcher::pushScheduled(const ScheduledEventPtr& event)
{
    std::lock_guard lock(m_mutex);
    m_scheduledEventList.push_back(event);
    std::push_heap(m_scheduledEventList.begin(), m_scheduledEventList.end(), dueLater);
}

void EventDispatcher::poll()
{
    // Scheduled phase: only what was on the heap when the poll began, so re-armed cycles wait a frame.
    std::vector<ScheduledEventPtr> due;
    {
        std::lock_guard lock(m_mutex);
        const size_t count = m_scheduledEventList.size();
        for (size_t i = 0; i < count; ++i) {
            const ScheduledEventPtr& top = m_scheduledEventList.front();
            if (int32_t(uint32_t(top->ticks()) - uint32_t(m_clock.millis())) > 0)
                break;
            std::pop_heap(m_scheduledEventList.begin(), m_scheduledEventList.end(), dueLater);
            ScheduledEventPtr event = std::move(m_scheduledEventList.back());
            m_scheduledEventList.pop_back();
            if (!event->isCanceled())
                due.push_back(std::move(event));
        }
    }
    for (const ScheduledEventPtr& event : due) {
        event->execute();
        if (event->nextCycle())
            pushScheduled(event);
    }
    due.clear();

    // Queued phase, in rounds: what a round's callbacks add is counted by the next round.
    size_t pollCount;
    {
        std::lock_guard lock(m_mutex);
        pollCount = m_eventList.size();
    }
    int round = 0;
    while (pollCount > 0) {
        if (round >= kMaxPollRounds) {
            warnNotEmptying();
            return;
        }
        for (size_t i = 0; i < pollCount; ++i) {
            EventPtr event;
            {
                std::lock_guard lock(m_mutex);
                if (!m_eventList.empty()) {
                    event = std::move(m_eventList.front());
                    m_eventList.pop_front();
                }
            }
            if (!event) {
                g_logger.error("Event list became empty unexpectedly during poll");
                break;
            }
            if (!event->isCanceled())
                event->execute();
        }
        {
            std::lock_guard lock(m_mutex);
            pollCount = m_eventList.size();
        }
        ++round;
    }
}

void EventDispatcher::warnNotEmptying()
{
    // Not at the first overflow, then at most once per 100 ms.
    if (!m_watchdog) {
        m_watchdog.emplace(m_clock);
        return;
    }
    if (m_watchdog->ticksElapsed() > 100) {
        g_logger.error("ATTENTION the event list is not getting empty, this could be caused by some bad code");
        m_watchdog->restart();
    }
}

void EventDispatcher::shutdown()
{
    for (int polls = 0;; ++polls) {
        {
            std::lock_guard lock(m_mutex);
            if (m_eventList.empty())
                break;
        }
        if (polls == kMaxShutdownPolls) {
            g_logger.error("Event list still not empty after {} polls at shutdown; dropping the remaining events",
                           kMaxShutdownPolls);
            break;
        }
        poll();
    }

    std::vector<ScheduledEventPtr> scheduled;
    std::deque<EventPtr> leftover;
    {
        std::lock_guard lock(m_mutex);
        scheduled.swap(m_scheduledEventList);
        leftover.swap(m_eventList);
        m_disabled = true;
    }
    while (!scheduled.empty()) {
        std::pop_heap(scheduled.begin(), scheduled.end(), dueLater);
        scheduled.back()->cancel();
        scheduled.pop_back();
    }
    for (const EventPtr& event : leftover)
        event->cancel();
}
