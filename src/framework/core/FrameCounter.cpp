/*
 * Paces rendering against a deadline and averages frame times over windows of at least one second.
 * The caller asks canRender, draws, then reports through frameRendered, which moves the deadline.
 * Calling update closes a finished window and starts the next.
 */
#include "framework/core/FrameCounter.h"

#include <algorithm>

FrameCounter::FrameCounter(const Clock& clock) : m_clock(&clock), m_lastPublish(clock.micros()) {}

void FrameCounter::setMaxFps(int maxFps)
{
    maxFps = std::clamp(maxFps, 0, kMaxFps);
    m_frameInterval = maxFps == 0 ? 0 : 1000000 / maxFps;
    m_maxFps = maxFps;
    m_nextDeadline = 0;
}

int64_t FrameCounter::tolerance() const
{
    return std::min(m_frameInterval / 2, m_toleranceCap);
}

bool FrameCounter::canRender() const
{
    if (m_maxFps == 0)
        return true;
    return m_clock->micros() >= m_nextDeadline - tolerance();
}

void FrameCounter::frameRendered()
{
    const int64_t now = m_clock->micros();
    ++m_frames;
    m_frameTimeSum += now - m_lastFrame;
    m_lastFrame = now;
    const int64_t early = m_nextDeadline - tolerance();
    // An on-time frame advances from the old deadline, not from now, so small delays don't add up:
    // at 60 fps the interval is 16666, and a frame 1000 late still gets its next deadline 16666
    // after the old one.
    if (now < early)
        m_nextDeadline = now + m_frameInterval;
    else if (now < m_nextDeadline + m_frameInterval)
        m_nextDeadline += m_frameInterval;
    else // more than one interval late: restart the cadence instead of catching up
        m_nextDeadline = now + m_frameInterval;
}

bool FrameCounter::update()
{
    const int64_t now = m_clock->micros();
    if (now - m_lastPublish < 1000000)
        return false;
    m_fps = m_frames;
    m_averageFrameTime = m_frames == 0 ? 0 : m_frameTimeSum / m_frames;
    m_lastPublish = now;
    m_frames = 0;
    m_frameTimeSum = 0;
    return true;
}
