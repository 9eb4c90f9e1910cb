#pragma once

#include "framework/core/Event.h"

#include <utility>

class QueuedEvent;

/// What EventDispatcher::addEvent returns: the added event, made script-visible (an EventPtr) only
/// when the holder uses it, so that a handle dropped at once costs one counter update. It converts
/// to EventPtr and reaches the Event's members through ->.
class EventHandle
{
public:
    EventHandle() = default;
    explicit EventHandle(QueuedEvent* queued) : m_queued(queued) {}
    explicit EventHandle(EventPtr event) : m_event(std::move(event)) {}
    EventHandle(EventHandle&& other) noexcept
        : m_queued(std::exchange(other.m_queued, nullptr)), m_event(std::move(other.m_event))
    {}
    EventHandle& operator=(EventHandle&& other) noexcept;
    EventHandle(const EventHandle&) = delete;
    EventHandle& operator=(const EventHandle&) = delete;
    ~EventHandle()
    {
        if (m_queued)
            releaseQueued();
    }

    /// The event; null only for a default-constructed or moved-from handle.
    const EventPtr& get() const;
    Event* operator->() const { return get().get(); }
    operator EventPtr() const& { return get(); }
    operator EventPtr() &&
    {
        get();
        return std::move(m_event);
    }

private:
    void releaseQueued() noexcept;

    // Mutable: making the Event on first use does not change what the handle stands for.
    mutable QueuedEvent* m_queued = nullptr;
    mutable EventPtr m_event;
};
