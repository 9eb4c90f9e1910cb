#include "framework/app/GraphicalApplication.h"

#include "framework/core/Clock.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/sound/SoundManager.h"
#include "framework/ui/UIManager.h"
#include "framework/util/time.h"

GraphicalApplication g_app;

namespace {
/// A frame without a visible window sleeps instead of rendering.
constexpr uint32_t kHiddenFrameSleepMs = 11;
} // namespace

void GraphicalApplication::init(std::vector<std::string>& args)
{
    Application::init(args);
    // The window opens before the UI once it exists; it then hands its input and size to g_ui.
    g_ui.init();
    g_ui.setMobile(isMobile());
    g_ui.setUiChangedCallback([this] { repaint(); });
    g_sounds.init();
}

void GraphicalApplication::deinit()
{
    Application::deinit();
}

void GraphicalApplication::terminate()
{
    // The widget tree goes while the Lua state can still hear its "onDestroy" events.
    g_ui.terminate();
    g_ui.setUiChangedCallback(nullptr);
    Application::terminate();
    m_terminated = false;
    g_sounds.terminate();
    m_terminated = true;
}

void GraphicalApplication::poll()
{
    g_sounds.poll();
    Application::poll();
}

void GraphicalApplication::close()
{
    m_onInputEvent = true;
    Application::close();
    m_onInputEvent = false;
}

void GraphicalApplication::run()
{
    m_running = true;
    g_clock.update();
    poll();
    g_clock.update();
    poll();
    g_clock.update();

    raiseScriptEvent("onRun");
    m_lastSeconds = g_clock.seconds();

    while (!m_stopping)
        runFrame();

    m_running = false;
    m_stopping = false;
}

void GraphicalApplication::runFrame()
{
    g_clock.update();
    const float delta = g_clock.seconds() - m_lastSeconds;
    m_lastSeconds = g_clock.seconds();
    if (delta > 0)
        g_lua.callGlobalField("g_flux", "update", double(delta));

    poll();

    if (!isWindowVisible()) {
        stdext::millisleep(kHiddenFrameSleepMs);
        return;
    }

    if (m_backgroundFrameCounter.update()) {
        raiseScriptEvent("onFps", m_backgroundFrameCounter.getFps());
        setBackgroundPaneMaxFps(m_backgroundMaxFps);
        m_foregroundFrameCounter.setToleranceCap(int64_t(float(m_backgroundFrameCounter.getAverageFrameTime())) / 2);
    }
    m_foregroundFrameCounter.update();

    if (m_backgroundFrameCounter.getMaxFps() != 0)
        m_frameLimiter.waitUntil(m_backgroundFrameCounter.getNextDeadline());
}

bool GraphicalApplication::isWindowVisible() const
{
    return false;
}

void GraphicalApplication::setBackgroundPaneMaxFps(int maxFps)
{
    m_backgroundMaxFps = maxFps;
    if (maxFps != m_backgroundFrameCounter.getMaxFps())
        m_backgroundFrameCounter.setMaxFps(maxFps);
}

void GraphicalApplication::setForegroundCachingEnabled(bool enabled)
{
    if (enabled && !m_foregroundCachingEnabled)
        repaint();
    m_foregroundCachingEnabled = enabled;
}
