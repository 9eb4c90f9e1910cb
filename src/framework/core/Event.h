#pragma once

#include "framework/core/LuaObject.h"

#include <functional>
#include <memory>

/// A callback queued on the event dispatcher; it runs at most once, on the main thread.
/// Scripts see events too, to cancel or inspect them.
class Event : public LuaObject
{
public:
    using Callback = std::function<void()>;

    explicit Event(Callback callback) : m_callback(std::move(callback)) {}
    virtual ~Event() = default;

    virtual void execute();
    /// Cancelling releases the callback at once, so whatever it captured is freed now.
    void cancel();

    bool isCanceled() const { return m_canceled; }
    bool isExecuted() const { return m_executed; }

protected:
    Callback m_callback;
    bool m_canceled = false;
    bool m_executed = false;
};

using EventPtr = std::shared_ptr<Event>;
