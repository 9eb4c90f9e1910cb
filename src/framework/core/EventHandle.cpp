#include "framework/core/EventHandle.h"

#include "framework/core/QueuedEvent.h"

EventHandle& EventHandle::operator=(EventHandle&& other) noexcept
{
    if (this != &other) {
        if (m_queued)
            releaseQueued();
        m_queued = std::exchange(other.m_queued, nullptr);
        m_event = std::move(other.m_event);
    }
    return *this;
}

const EventPtr& EventHandle::get() const
{
    if (m_queued) {
        // Once the Event exists it carries the queued callback's state; the handle keeps only it.
        m_event = m_queued->share();
        QueuedEvent::release(std::exchange(m_queued, nullptr));
    }
    return m_event;
}

void EventHandle::releaseQueued() noexcept
{
    QueuedEvent::release(std::exchange(m_queued, nullptr));
}
