#pragma once

#include "framework/app/Application.h"
#include "framework/app/FrameLimiter.h"
#include "framework/app/SwapWaitDetector.h"
#include "framework/core/FrameCounter.h"
#include "framework/graphics/declarations.h"

#include <memory>

class FrameBuffer;

/// The application with a main loop: two drawing panes (background and foreground) with their own
/// frame-rate limits, and the frame limiter that paces the loop.
class GraphicalApplication : public Application
{
public:
    void init(std::vector<std::string>& args) override;
    void deinit() override;
    void terminate() override;
    void run() override;
    void poll() override;
    void close() override;

    /// One turn of the main loop.
    void runFrame();
    /// Forces the foreground pane to be redrawn in the next rendered frame.
    void repaint() { m_mustRepaint = true; }

    void setForegroundPaneMaxFps(int maxFps) { m_foregroundFrameCounter.setMaxFps(maxFps); }
    /// A script's limit, 0 (unlimited) included, replaces the pacing the application chose itself.
    void setBackgroundPaneMaxFps(int maxFps);
    void setForegroundCachingEnabled(bool enabled);
    bool isForegroundCachingEnabled() const { return m_foregroundCachingEnabled; }
    bool isOnInputEvent() const { return m_onInputEvent; }
    int getForegroundPaneFps() const { return m_foregroundFrameCounter.getFps(); }
    int getBackgroundPaneFps() const { return m_backgroundFrameCounter.getFps(); }
    int getForegroundPaneMaxFps() const { return m_foregroundFrameCounter.getMaxFps(); }
    int getBackgroundPaneMaxFps() const { return m_backgroundMaxFps; }
    /// The limit that paces the background pane and the loop now (0: none): the requested one as the
    /// display's rate leaves it, or, while no script set one, the display's rate once the swap was
    /// seen not to wait for the display.
    int getBackgroundPacingFps() const { return m_backgroundFrameCounter.getMaxFps(); }
    /// Microseconds, through a float as scripts have always seen it.
    int getBackgroundPaneFrameDelay() const { return int(float(m_backgroundFrameCounter.getAverageFrameTime())); }

private:
    /// Draws the panes that are due and presents the frame.
    void render();
    /// The foreground drawn into the cache texture when due, then the background under the cache.
    void renderWithForegroundCache(bool redrawForeground);
    /// Gives the background counter the limit that `getBackgroundPacingFps` describes.
    void applyBackgroundPaneMaxFps();
    /// False until the window is shown and while it is hidden or minimised.
    bool isWindowVisible() const;
    /// The display's refresh rate in whole frames per second, the usual 60 where the window reports none.
    int displayRefreshRate() const;

    bool m_onInputEvent = false;
    bool m_mustRepaint = false;
    float m_lastSeconds = 0;
    int m_backgroundMaxFps = 0;
    /// Whether a script has set the background limit.
    bool m_backgroundMaxFpsSet = false;
    SwapWaitDetector m_swapWaitDetector;
    FrameCounter m_backgroundFrameCounter;
    FrameCounter m_foregroundFrameCounter;
    bool m_foregroundCachingEnabled = false;
    /// The last foreground pane, while caching at UI scale 1.
    std::shared_ptr<FrameBuffer> m_foregroundCache;
    FrameLimiter m_frameLimiter;
};

extern GraphicalApplication g_app;
