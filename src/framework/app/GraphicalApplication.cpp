#include "framework/app/GraphicalApplication.h"

#include "framework/core/Clock.h"
#include "framework/core/Logger.h"
#include "framework/graphics/FrameBuffer.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/TextureManager.h"
#include "framework/image/Image.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/sound/SoundManager.h"
#include "framework/ui/UIManager.h"
#include "framework/util/time.h"
#include "framework/window/Mouse.h"
#include "framework/window/PlatformWindow.h"

#include <cmath>

GraphicalApplication g_app;

namespace {
/// A frame without a visible window sleeps instead of rendering.
constexpr uint32_t kHiddenFrameSleepMs = 11;
/// The rate a display is taken to have when the window reports none.
constexpr int kUsualRefreshRate = 60;
} // namespace

void GraphicalApplication::init(std::vector<std::string>& args)
{
    // Before Application::init starts the first thread.
    g_window.prepareProcess();
    // Every Fatal message from here on reaches the user, also before the window exists.
    g_logger.setFatalDialog([](std::string_view message) { g_window.displayFatalError(std::string(message)); });

    Application::init(args);

    g_window.setClassName(getCompactName());
    g_window.init();
    g_window.hide();
    g_window.setOnResize([this](const Size& size) {
        m_onInputEvent = true;
        g_graphics.resize(size);
        g_ui.resize(size);
        m_onInputEvent = false;
        repaint();
    });
    g_window.setOnInputEvent([this](const InputEvent& event) {
        m_onInputEvent = true;
        g_ui.inputEvent(event);
        m_onInputEvent = false;
    });
    g_window.setOnClose([this] { close(); });

    g_ui.init();
    g_ui.setMobile(isMobile());
    g_ui.setUiChangedCallback([this] { repaint(); });
    g_graphics.setWindowSizeSource([] { return g_window.getSize(); });
    g_graphics.setScreenshotWriter([](const std::string& file, const Size& size, std::vector<uint8_t>& rgba) {
        Image(size, 4, rgba.data()).savePNG(file);
    });
    g_graphics.init();
    g_graphics.resize(g_window.getSize());
    g_ui.resize(g_window.getSize());
    g_sounds.init();
}

void GraphicalApplication::deinit()
{
    g_window.hide();
    Application::deinit();
}

void GraphicalApplication::terminate()
{
    // The widget tree goes while the Lua state can still hear its "onDestroy" events.
    g_ui.terminate();
    g_ui.setUiChangedCallback(nullptr);
    m_foregroundCache = nullptr;
    Application::terminate();
    m_terminated = false;
    g_sounds.terminate();
    g_mouse.terminate();
    g_graphics.terminate();
    g_window.terminate();
    m_terminated = true;
}

void GraphicalApplication::poll()
{
    g_window.poll();
    g_textures.poll();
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
    g_window.show();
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

    render();

    if (m_backgroundFrameCounter.update()) {
        g_graphics.updateAverageDrawCalls();
        raiseScriptEvent("onFps", m_backgroundFrameCounter.getFps());
        applyBackgroundPaneMaxFps();
        m_foregroundFrameCounter.setToleranceCap(int64_t(float(m_backgroundFrameCounter.getAverageFrameTime())) / 2);
    }
    m_foregroundFrameCounter.update();

    if (m_backgroundFrameCounter.getMaxFps() != 0)
        m_frameLimiter.waitUntil(m_backgroundFrameCounter.getNextDeadline());
}

void GraphicalApplication::render()
{
    const bool caching = m_foregroundCachingEnabled && m_foregroundFrameCounter.getMaxFps() != 0;
    // A scaled UI keeps its own picture of the foreground.
    const bool scaled = g_ui.getScale() != 1.0f;
    if (!caching || scaled)
        m_foregroundCache = nullptr;

    if (!m_backgroundFrameCounter.canRender())
        return;
    const bool redrawForeground = m_mustRepaint || m_foregroundFrameCounter.canRender();
    if (redrawForeground)
        m_mustRepaint = false;

    g_graphics.beginFrame();
    if (!caching) {
        m_backgroundFrameCounter.frameRendered();
        m_foregroundFrameCounter.frameRendered();
        g_ui.render(Fw::BothPanes);
    } else if (scaled) {
        if (redrawForeground) {
            m_foregroundFrameCounter.frameRendered();
            g_ui.render(Fw::ForegroundPane);
        }
        m_backgroundFrameCounter.frameRendered();
        g_ui.render(Fw::BackgroundPane);
    } else {
        renderWithForegroundCache(redrawForeground);
    }
    g_graphics.captureScreenshots();
    g_window.swapBuffers();
    g_graphics.endFrame();

    if (!m_backgroundMaxFpsSet && m_swapWaitDetector.swapWaits()) {
        m_swapWaitDetector.setRefreshInterval(1000000 / displayRefreshRate());
        m_swapWaitDetector.framePresented(stdext::micros());
        if (!m_swapWaitDetector.swapWaits())
            applyBackgroundPaneMaxFps();
    }
}

int GraphicalApplication::displayRefreshRate() const
{
    const float refreshRate = g_window.getDisplayRefreshRate();
    return refreshRate >= 1 ? int(std::lround(refreshRate)) : kUsualRefreshRate;
}

bool GraphicalApplication::isWindowVisible() const
{
    return g_window.isVisible();
}

void GraphicalApplication::setBackgroundPaneMaxFps(int maxFps)
{
    m_backgroundMaxFps = maxFps;
    m_backgroundMaxFpsSet = true;
    applyBackgroundPaneMaxFps();
}

void GraphicalApplication::applyBackgroundPaneMaxFps()
{
    const float refreshRate = g_window.getDisplayRefreshRate();
    int maxFps = m_backgroundMaxFps;
    if (!m_backgroundMaxFpsSet) {
        // Unlimited, the loop relies on the swap to wait for the display; where it returns at once (no
        // vertical sync, a software rasteriser), an idle window would present thousands of frames a
        // second, so the loop paces itself at the display's rate.
        maxFps = m_swapWaitDetector.swapWaits() ? 0 : displayRefreshRate();
    } else if (refreshRate > 0 && maxFps > 0 && float(maxFps) >= refreshRate - 0.5f) {
        // A cap at or above the display's rate is the display's own pacing: no cap then.
        maxFps = 0;
    }
    if (maxFps != m_backgroundFrameCounter.getMaxFps())
        m_backgroundFrameCounter.setMaxFps(maxFps);
}

void GraphicalApplication::setForegroundCachingEnabled(bool enabled)
{
    if (enabled && !m_foregroundCachingEnabled)
        repaint();
    m_foregroundCachingEnabled = enabled;
}

void GraphicalApplication::renderWithForegroundCache(bool redrawForeground)
{
    Painter* painter = g_painter;
    if (!painter)
        return;
    const Size viewport = painter->getResolution();
    if (viewport.width() <= 0 || viewport.height() <= 0)
        return;
    // The foreground is drawn into a picture of its own rather than copied back from the window: a
    // window without an alpha channel would give a picture that hides the background pane.
    if (!m_foregroundCache || m_foregroundCache->getSize() != viewport) {
        // Owned here alone, so that turning caching off frees the picture.
        if (!m_foregroundCache)
            m_foregroundCache = std::make_shared<FrameBuffer>();
        m_foregroundCache->resize(viewport);
        redrawForeground = true;
    }
    if (redrawForeground) {
        m_foregroundFrameCounter.frameRendered();
        m_foregroundCache->bind();
        painter->setAlphaWriting(true);
        painter->clear(Color::alpha);
        g_ui.render(Fw::ForegroundPane);
        painter->setAlphaWriting(false);
        m_foregroundCache->release();
    }
    m_backgroundFrameCounter.frameRendered();
    g_ui.render(Fw::BackgroundPane);
    painter->setColor(Color::white);
    painter->setOpacity(1.0f);
    m_foregroundCache->draw(Rect(0, 0, viewport.width(), viewport.height()));
}
