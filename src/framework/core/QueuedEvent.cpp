#include "framework/core/QueuedEvent.h"

#include <memory>
#include <mutex>
#include <new>

namespace {
/// Guards the making of an Event for a queued callback; taken only when a handle is kept, so one
/// lock for all events costs nothing on the common path.
std::mutex s_shareMutex;
} // namespace

void QueuedEvent::destroy(QueuedEvent* event, SlabPool::Returns* returns) noexcept
{
    event->~QueuedEvent();
    if (returns)
        returns->add(event);
    else
        SlabPool::deallocate(event);
}

QueuedEvent::~QueuedEvent()
{
    if (m_isShared)
        std::destroy_at(&m_shared);
    else
        std::destroy_at(&m_callback);
}

EventPtr QueuedEvent::share()
{
    std::lock_guard lock(s_shareMutex);
    if (!m_isShared) {
        auto event = std::allocate_shared<Event>(SlabAllocator<Event>(), std::move(m_callback));
        std::destroy_at(&m_callback);
        new (&m_shared) EventPtr(std::move(event));
        m_isShared = true;
    }
    return m_shared;
}

void QueuedEvent::run()
{
    if (isSoleReference()) {
        if (m_isShared) {
            if (!m_shared->isCanceled())
                m_shared->execute();
        } else if (m_callback) {
            m_callback();
        }
        return;
    }
    // A handle is alive, maybe on another thread: run through the shared Event, so that a cancel
    // or execute through it and this run see one state.
    const EventPtr event = share();
    if (!event->isCanceled())
        event->execute();
}

void QueuedEvent::cancel()
{
    if (isSoleReference() && !m_isShared) {
        m_callback = nullptr;
        return;
    }
    share()->cancel();
}
