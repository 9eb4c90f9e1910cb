// Drawing the widget tree: the walk with its clipping, rotation and opacity, and each widget's
// background, icon and border. The image and the text are drawn in UIWidgetImage.cpp and
// UIWidgetText.cpp.

#include "framework/ui/UIWidget.h"

#include "framework/graphics/Painter.h"
#include "framework/graphics/Texture.h"
#include "framework/ui/UIWidgetDrawing.h"

#include <algorithm>
#include <cmath>

namespace {

/// Widgets below this opacity, and backgrounds at or below this alpha, are not drawn at all.
constexpr float kMinVisibleAlpha = 0.003f;
/// Single-precision pi over 180, taken in double precision.
constexpr double kRadiansPerDegree = 0.017453293005625408;

} // namespace

void UIWidget::draw(const Rect& visibleRect, Fw::DrawPane drawPane)
{
    Painter* painter = g_painter;
    if (!painter)
        return;

    // Taken once: a derived drawSelf may change them, and what was set must be undone.
    const bool clipping = m_clipping;
    // Whole turns dropped, so that a huge angle still gives the painter a sane one.
    const float rotation = m_rotation == 0.0f ? 0.0f : std::fmod(m_rotation, 360.0f);

    Rect oldClipRect;
    if (clipping) {
        oldClipRect = painter->getClipRect();
        painter->setClipRect(visibleRect);
    }
    if (rotation != 0.0f) {
        painter->pushTransformMatrix();
        const Point center = m_rect.center();
        painter->rotate(float(center.x), float(center.y), float(double(rotation) * kRadiansPerDegree));
    }

    drawSelf(drawPane);

    if (!m_children.empty()) {
        bool childrenShown = true;
        if (clipping) {
            // An empty area must not reach the painter, to which an invalid clip means no clipping.
            const Rect childrenClip = visibleRect.intersection(getPaddingRect());
            childrenShown = childrenClip.isValid();
            if (childrenShown)
                painter->setClipRect(childrenClip);
        }
        if (childrenShown)
            drawChildren(visibleRect, drawPane);
    }

    if (rotation != 0.0f)
        painter->popTransformMatrix();
    if (clipping)
        painter->setClipRect(oldClipRect);
}

void UIWidget::drawChildren(const Rect& visibleRect, Fw::DrawPane drawPane)
{
    Painter* painter = g_painter;
    if (!painter)
        return;
    // By index over the live list, each child held while it draws: a handler that destroys, moves or
    // re-parents children leaves nothing dangling, and the walk goes on after the child just drawn.
    for (size_t i = 0; i < m_children.size(); ++i) {
        const UIWidgetPtr child = m_children[i];
        const auto resume = [&] {
            if (i < m_children.size() && m_children[i] == child)
                return;
            const auto at = std::find(m_children.begin(), m_children.end(), child);
            // Gone from the list: what followed it has moved up to its index. (Unsigned wrap-around
            // at index 0 is undone by the loop's increment.)
            i = at != m_children.end() ? size_t(at - m_children.begin()) : i - 1;
        };
        const float opacity = child->getOpacity();
        if (!child->isExplicitlyVisible() || !child->getRect().isValid() || opacity < kMinVisibleAlpha)
            continue;
        const Rect childVisibleRect = visibleRect.intersection(child->getRect());
        if (!childVisibleRect.isValid())
            continue;

        // The smallest opacity along the chain, not their product.
        const float oldOpacity = painter->getOpacity();
        if (opacity < oldOpacity)
            painter->setOpacity(opacity);
        child->draw(childVisibleRect, drawPane);
        painter->setOpacity(oldOpacity);
        resume();
    }
}

void UIWidget::drawSelf(Fw::DrawPane drawPane)
{
    if (!(drawPane & Fw::ForegroundPane))
        return;
    if (m_backgroundColor.a() > kMinVisibleAlpha)
        drawBackground(m_rect);
    drawImage(m_rect);
    drawIcon(m_rect);
    drawText(m_rect);
    drawBorder(m_rect);
}

void UIWidget::drawBackground(const Rect& screenRect)
{
    if (m_backgroundColor.a() <= 0.0f || !g_painter)
        return;
    const Point origin = screenRect.topLeft();
    Rect drawRect = screenRect;
    drawRect.translate(m_backgroundRect.topLeft());
    // An explicit background size wins over the widget's.
    if (m_backgroundRect.isValid())
        drawRect = Rect(origin + m_backgroundRect.topLeft(), origin + m_backgroundRect.bottomRight());
    g_painter->setColor(m_backgroundColor);
    g_painter->drawFilledRect(drawRect);
}

void UIWidget::drawBorder(const Rect& screenRect)
{
    Painter* painter = g_painter;
    if (!painter || !screenRect.isValid())
        return;
    const int x1 = screenRect.left(), y1 = screenRect.top(), x2 = screenRect.right(), y2 = screenRect.bottom();
    // A width beyond the widget fills it, and no more: the strips' corners must stay in range.
    const int top = std::min(m_borderWidth.top, screenRect.height());
    const int right = std::min(m_borderWidth.right, screenRect.width());
    const int bottom = std::min(m_borderWidth.bottom, screenRect.height());
    const int left = std::min(m_borderWidth.left, screenRect.width());
    // The strips overlap at the corners; a later side paints over an earlier one.
    if (top > 0) {
        painter->setColor(m_borderColor.top);
        painter->drawFilledRect(Rect(Point(x1, y1), Point(x2, y1 + top - 1)));
    }
    if (right > 0) {
        painter->setColor(m_borderColor.right);
        painter->drawFilledRect(Rect(Point(x2 - right + 1, y1), Point(x2, y2)));
    }
    if (bottom > 0) {
        painter->setColor(m_borderColor.bottom);
        painter->drawFilledRect(Rect(Point(x1, y2 - bottom + 1), Point(x2, y2)));
    }
    if (left > 0) {
        painter->setColor(m_borderColor.left);
        painter->drawFilledRect(Rect(Point(x1, y1), Point(x1 + left - 1, y2)));
    }
}

void UIWidget::drawIcon(const Rect& screenRect)
{
    // Held while it draws, whatever changes the icon meanwhile.
    if (!m_icon)
        return;
    const UIWidgetIcon& icon = *m_icon;
    const TexturePtr texture = icon.texture;
    if (!texture || !g_painter)
        return;
    const Rect clip = uidraw::clipInTexture(icon.clip, *texture);
    if (!clip.isValid())
        return;

    Rect drawRect;
    if (!icon.rect.isValid()) {
        drawRect = Rect(Point(0, 0), Point(clip.right() - clip.left(), clip.bottom() - clip.top()));
        if (icon.align != Fw::AlignNone)
            drawRect.alignIn(screenRect, icon.align);
        else
            drawRect.moveCenter(screenRect.center());
    } else {
        drawRect = icon.rect;
        drawRect.translate(screenRect.topLeft());
    }
    drawRect.translate(icon.offset);

    g_painter->setColor(icon.color);
    g_painter->drawTexturedRect(drawRect, texture, clip);
}
