#pragma once

#include <cstdint>

/// Tells from the spacing of presented frames whether the window's swap waits for the display
/// (vertical sync). Such a swap never returns much sooner than one refresh interval after the previous
/// one, so a run of frames presented well within an interval of each other shows a swap that does
/// not wait (no vertical sync, or a software rasteriser), and the loop must pace itself. The verdict
/// stays: once the loop paces itself, the spacing can no longer tell.
class SwapWaitDetector
{
public:
    /// Frames in a row that must come quicker than three quarters of an interval.
    static constexpr int kQuickFramesToTell = 8;

    /// The display's refresh interval in microseconds.
    void setRefreshInterval(int64_t interval) { m_refreshInterval = interval; }
    /// A frame was presented at `now` (live microseconds).
    void framePresented(int64_t now);
    /// True until a swap was seen to return without waiting for the display.
    bool swapWaits() const { return m_swapWaits; }

private:
    int64_t m_refreshInterval = 1000000 / 60;
    /// When the previous frame was presented; -1 before the first.
    int64_t m_lastPresented = -1;
    int m_quickFrames = 0;
    bool m_swapWaits = true;
};
