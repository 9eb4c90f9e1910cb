#include "framework/core/Event.h"

void Event::execute()
{
    if (!m_canceled && !m_executed && m_callback) {
        // The callback may drop the last reference to this event, so it runs from a local copy.
        Callback callback = std::move(m_callback);
        m_callback = nullptr;
        m_executed = true;
        callback();
    } else {
        m_callback = nullptr;
    }
}

void Event::cancel()
{
    m_canceled = true;
    m_callback = nullptr;
}
