#include "framework/core/EventDispatcher.h"

#include "framework/core/Logger.h"
#include "framework/core/QueuedEvent.h"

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

EventDispatcher::~EventDispatcher()
{
    for (QueuedEvent* event : m_frontList)
        QueuedEvent::release(event);
    for (QueuedEvent* event : m_eventList)
        QueuedEvent::release(event);
}

EventHandle EventDispatcher::addEvent(Event::Callback callback, bool pushFront)
{
    // Made before the lock, so that producers on other threads hold it only for the push.
    QueuedEvent* event = QueuedEvent::create(std::move(callback));
    {
        std::lock_guard lock(m_mutex);
        if (!m_disabled) {
            if (pushFront) {
                m_frontList.push_front(event);
                m_frontCount.store(m_frontList.size(), std::memory_order_relaxed);
            } else {
                m_eventList.push_back(event);
            }
            return EventHandle(event);
        }
    }
    // After shut-down nothing runs; the callback is released here, outside the lock.
    QueuedEvent::release(event);
    QueuedEvent::release(event);
    return EventHandle(std::make_shared<Event>(nullptr));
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
    std::vector<QueuedEvent*> batch;
    for (int round = 0;; ++round) {
        size_t pollCount;
        {
            std::lock_guard lock(m_mutex);
            pollCount = m_frontList.size() + m_eventList.size();
            if (pollCount == 0)
                break;
            if (round < kMaxPollRounds) {
                batch.swap(m_spareBatch);
                batch.swap(m_eventList);
                if (!m_frontList.empty()) {
                    batch.insert(batch.begin(), std::make_move_iterator(m_frontList.begin()),
                                 std::make_move_iterator(m_frontList.end()));
                    m_frontList.clear();
                    m_frontCount.store(0, std::memory_order_relaxed);
                }
            }
        }
        if (round >= kMaxPollRounds) {
            warnNotEmptying();
            break;
        }
        runRound(batch, pollCount);
    }
    if (batch.capacity() > m_spareBatch.capacity())
        m_spareBatch.swap(batch);
}

void EventDispatcher::runRound(std::vector<QueuedEvent*>& batch, size_t count)
{
    size_t next = 0;
    // Also when a callback throws: the events not run yet stay queued, in their order.
    struct HandBack
    {
        EventDispatcher& dispatcher;
        std::vector<QueuedEvent*>& batch;
        size_t& next;
        ~HandBack()
        {
            if (next < batch.size()) {
                std::lock_guard lock(dispatcher.m_mutex);
                dispatcher.m_frontList.insert(dispatcher.m_frontList.end(), batch.begin() + long(next), batch.end());
                dispatcher.m_frontCount.store(dispatcher.m_frontList.size(), std::memory_order_relaxed);
            }
            batch.clear();
        }
    } handBack{*this, batch, next};

    // The queue's reference goes with the run, also when the callback throws.
    SlabPool::Returns returns;
    struct Release
    {
        QueuedEvent* event;
        SlabPool::Returns& returns;
        ~Release() { QueuedEvent::release(event, returns); }
    };

    for (size_t i = 0; i < count; ++i) {
        QueuedEvent* event = nullptr;
        // An event pushed to the front while the round runs takes the next slot, as it would in one queue.
        if (m_frontCount.load(std::memory_order_relaxed) != 0) {
            std::lock_guard lock(m_mutex);
            if (!m_frontList.empty()) {
                event = m_frontList.front();
                m_frontList.pop_front();
                m_frontCount.store(m_frontList.size(), std::memory_order_relaxed);
            }
        }
        if (!event) {
            if (next == batch.size())
                break;
            event = batch[next++];
        }
        Release release{event, returns};
        event->run();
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
            if (m_frontList.empty() && m_eventList.empty())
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
    std::deque<QueuedEvent*> leftover;
    std::vector<QueuedEvent*> leftoverAppended;
    {
        std::lock_guard lock(m_mutex);
        scheduled.swap(m_scheduledEventList);
        leftover.swap(m_frontList);
        m_frontCount.store(0, std::memory_order_relaxed);
        leftoverAppended.swap(m_eventList);
        m_disabled = true;
    }
    while (!scheduled.empty()) {
        std::pop_heap(scheduled.begin(), scheduled.end(), dueLater);
        scheduled.back()->cancel();
        scheduled.pop_back();
    }
    for (QueuedEvent* event : leftover) {
        event->cancel();
        QueuedEvent::release(event);
    }
    for (QueuedEvent* event : leftoverAppended) {
        event->cancel();
        QueuedEvent::release(event);
    }
}
