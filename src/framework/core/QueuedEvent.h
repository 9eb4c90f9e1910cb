#pragma once

#include "framework/core/Event.h"
#include "framework/core/SlabPool.h"
#include "framework/util/sharedcount.h"

#include <atomic>
#include <cstdint>

/// A callback waiting in the dispatcher's queue, in one pooled block. Most callbacks are added and
/// forgotten, so the script-visible Event is made only when a handle holder asks for it; until then
/// the queue runs the bare callback.
class QueuedEvent
{
public:
    QueuedEvent(const QueuedEvent&) = delete;
    QueuedEvent& operator=(const QueuedEvent&) = delete;

    /// A new event with two references: the queue's and the handle's.
    static QueuedEvent* create(Event::Callback&& callback)
    {
        void* block = SlabPool::allocate(sizeof(QueuedEvent), alignof(QueuedEvent));
        return new (block) QueuedEvent(std::move(callback));
    }
    /// Drops one reference; the last one frees the block. The sole holder frees without an atomic
    /// update: nobody else can see the event.
    static void release(QueuedEvent* event) noexcept
    {
        if (event->isSoleReference() || subtractShared(event->m_references, 1) == 1)
            destroy(event, nullptr);
    }
    /// As release, giving the block back through `returns`.
    static void release(QueuedEvent* event, SlabPool::Returns& returns) noexcept
    {
        if (event->isSoleReference() || subtractShared(event->m_references, 1) == 1)
            destroy(event, &returns);
    }

    /// The script-visible event; made on the first call, with the callback moved into it. Safe
    /// while the queue runs this event on another thread.
    EventPtr share();

    /// Runs the event once, from the queue.
    void run();
    /// Drops the callback unrun (the dispatcher shut down); an Event made for it reads cancelled.
    void cancel();

private:
    explicit QueuedEvent(Event::Callback&& callback) : m_callback(std::move(callback)) {}
    ~QueuedEvent();
    static void destroy(QueuedEvent* event, SlabPool::Returns* returns) noexcept;

    /// True when the caller holds the only reference. For the queue: no handle exists, and none
    /// can be made any more.
    bool isSoleReference() const { return m_references.load(std::memory_order_acquire) == 1; }

    /// The queue's reference plus one per live handle.
    std::atomic<int32_t> m_references{2};
    /// Which member of the union lives; set under the share mutex or by the sole reference holder.
    bool m_isShared = false;
    // One or the other, so that a queued event takes 40 bytes: the queue walks thousands of them
    // a frame, and their cache footprint is most of its cost.
    union
    {
        Event::Callback m_callback;
        EventPtr m_shared; ///< holds the callback once made
    };
};
