// The UI manager's drawing of the panes, the map widgets it lets draw the map pane, and the UI scale:
// the tree lives in window pixels divided by the scale and, scaled, is drawn into a picture of that
// size which is stretched over the window.

#include "framework/ui/UIManager.h"

#include "framework/graphics/Batcher.h"
#include "framework/graphics/FrameBuffer.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/ui/UIWidget.h"

#include <algorithm>
#include <cmath>

namespace {

/// Draws through the batcher while it lives, and what is queued when it ends.
class BatchScope
{
public:
    BatchScope() { g_batcher.enable(); }
    ~BatchScope() { g_batcher.disable(); }
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;
};

void clearTarget(Painter& painter, const Color& color)
{
    painter.setAlphaWriting(true);
    painter.clear(color);
    painter.setAlphaWriting(false);
}

} // namespace

void UIManager::addMapWidget(UIWidget* widget)
{
    if (widget && std::find(m_mapWidgets.begin(), m_mapWidgets.end(), widget) == m_mapWidgets.end())
        m_mapWidgets.push_back(widget);
}

void UIManager::removeMapWidget(UIWidget* widget)
{
    std::erase(m_mapWidgets, widget);
}

bool UIManager::isMapWidgetShown(const UIWidget& widget) const
{
    for (const UIWidget* current = &widget; current;) {
        if (!current->isExplicitlyVisible())
            return false;
        if (current == m_rootWidget.get())
            return true;
        const UIWidgetPtr parent = current->getParent();
        current = parent.get();
    }
    return false;
}

void UIManager::render(Fw::DrawPane drawPane)
{
    Painter* painter = g_painter;
    // Held for the whole frame: a handler may terminate the manager or replace the root meanwhile.
    const UIWidgetPtr root = m_rootWidget;
    if (!painter || !root)
        return;

    // By index over the live list: a map widget that dies while another draws leaves it at once.
    const auto drawMapWidgets = [this](const auto& drawOne) {
        BatchScope batch;
        for (size_t i = 0; i < m_mapWidgets.size(); ++i) {
            const std::shared_ptr<LuaObject> held = m_mapWidgets[i]->weak_from_this().lock();
            if (held && isMapWidgetShown(*m_mapWidgets[i]))
                drawOne(*m_mapWidgets[i]);
        }
    };

    drawMapWidgets([drawPane](UIWidget& widget) { widget.drawMapPane(drawPane); });

    if (m_scale == 1.0f) {
        if (drawPane & Fw::BackgroundPane)
            clearTarget(*painter, Color::black);
        BatchScope batch;
        root->draw(root->getRect(), drawPane);
        return;
    }

    updateFrameBuffer();
    const FrameBufferPtr frameBuffer = m_frameBuffer;
    if (!frameBuffer || !frameBuffer->getTexture())
        return;

    // The tree is redrawn for the foreground pane only; map-pane frames reuse the picture.
    if ((drawPane & Fw::ForegroundPane) || m_frameBufferDirty) {
        frameBuffer->bind();
        // Alpha written throughout: where the picture's alpha stayed 0 it would stretch as nothing.
        g_painter->setAlphaWriting(true);
        g_painter->clear(Color::alpha);
        {
            BatchScope batch;
            root->draw(root->getRect(), Fw::DrawPane(drawPane | Fw::ForegroundPane));
        }
        g_painter->setAlphaWriting(false);
        frameBuffer->release();
        m_frameBufferDirty = false;
    }

    if (!(drawPane & Fw::BackgroundPane))
        return;
    clearTarget(*painter, Color::black);
    drawMapWidgets([](UIWidget& widget) { widget.drawMapPaneScaled(); });
    painter->setColor(Color::white);
    frameBuffer->draw(Rect(0, 0, m_windowSize.width(), m_windowSize.height()));
}

void UIManager::updateFrameBuffer()
{
    if (m_scale == 1.0f) {
        m_frameBuffer = nullptr;
        return;
    }
    // Widgets exist without a device (scripts, tests); the picture waits for one.
    if (!g_graphics.isInitialized())
        return;
    if (!m_frameBuffer) {
        // Owned here alone, so that going back to scale 1 frees the picture.
        m_frameBuffer = std::make_shared<FrameBuffer>();
        // Nearest sampling: the stretched pixels stay sharp.
        m_frameBuffer->setSmooth(false);
        m_frameBufferDirty = true;
    }
    const Size size = getSize();
    const int maxSize = g_graphics.getMaxTextureSize();
    // A window too small (or too large) for a picture draws no UI rather than failing the device.
    if (size.width() <= 0 || size.height() <= 0 ||
        (maxSize > 0 && (size.width() > maxSize || size.height() > maxSize))) {
        m_frameBuffer = nullptr;
        return;
    }
    if (m_frameBuffer->getSize() != size) {
        m_frameBuffer->resize(size);
        m_frameBufferDirty = true;
    }
}

// Size and scale

void UIManager::resizeRoot()
{
    if (!m_rootWidget)
        return;
    const Rect rect = m_rootWidget->getRect();
    m_rootWidget->setRect(Rect(rect.topLeft(), getSize()));
    updateFrameBuffer();
    m_frameBufferDirty = true;
}

void UIManager::resize(const Size& windowSize)
{
    m_windowSize = windowSize;
    resizeRoot();
}

void UIManager::scale(float scale)
{
    if (std::isnan(scale))
        return;
    scale = std::clamp(scale, 1.0f, 4.0f);
    if (scale == m_scale)
        return;
    m_scale = scale;
    if (m_windowSize.width() >= 0 && m_windowSize.height() >= 0)
        resizeRoot();
}

Size UIManager::getSize() const
{
    if (m_windowSize.width() >= 0 && m_windowSize.height() >= 0)
        return Size(int(float(m_windowSize.width()) / m_scale), int(float(m_windowSize.height()) / m_scale));
    if (m_rootWidget)
        return m_rootWidget->getSize();
    return Size(-1, -1);
}
