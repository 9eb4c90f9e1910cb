#pragma once

#include "framework/core/Clock.h"

#include <cstdint>

/// Limits how often a drawing pane renders and measures the rate it reaches. All times are
/// microseconds of a per-frame clock (by default `g_clock`).
class FrameCounter
{
public:
    static constexpr int kMaxFps = 1000;

    explicit FrameCounter(const Clock& clock = g_clock);

    /// 0 is unlimited; values are clamped to 0..1000.
    void setMaxFps(int maxFps);
    bool canRender() const;
    void frameRendered();
    /// Publishes fps and the average frame time once per second; true when it did.
    bool update();

    int getFps() const { return m_fps; }
    int getMaxFps() const { return m_maxFps; }
    int64_t getAverageFrameTime() const { return m_averageFrameTime; }
    int64_t getNextDeadline() const { return m_nextDeadline; }
    int64_t getFrameInterval() const { return m_frameInterval; }
    /// Bounds how early a frame may start; only the foreground counter is ever given one.
    void setToleranceCap(int64_t cap) { m_toleranceCap = cap; }

private:
    int64_t tolerance() const;

    const Clock* m_clock;
    int m_frames = 0;
    int64_t m_frameTimeSum = 0;
    int64_t m_averageFrameTime = 0;
    int64_t m_lastFrame = 0;
    int64_t m_nextDeadline = 0;
    int64_t m_toleranceCap = 0;
    int m_fps = 0;
    int m_maxFps = 0;
    int64_t m_frameInterval = 0;
    int64_t m_lastPublish;
};
