/*
 * Draws the part of a rectangle that is left at a given percent as a fan of triangles around its
 * centre, then the image, border, icon and text over it. Style and scripts both set the percent
 * through setPercent, so the fan is computed from a value within 0 to 100.
 */
#include "client/views/UIProgressRect.h"

#include "client/views/GameStyleKey.h"
#include "client/views/GameWidgetDrawing.h"

#include "framework/graphics/Painter.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIStyleValues.h"

#include <algorithm>

void UIProgressRect::drawSelf(Fw::DrawPane drawPane)
{
    Painter* painter = g_painter;
    if (!(drawPane & Fw::ForegroundPane) || !painter)
        return;
    painter->setColor(getBackgroundColor());
    for (const Triangle& triangle : remainingTriangles(getPaddingRect(), m_percent))
        painter->drawFilledTriangle(triangle.a, triangle.b, triangle.c);
    drawImage(getRect());
    gamewidgets::drawBorderIconAndText(*this);
}

std::vector<UIProgressRect::Triangle> UIProgressRect::remainingTriangles(const Rect& rect, float percent)
{
    const int x1 = rect.left(), y1 = rect.top(), x2 = rect.right(), y2 = rect.bottom();
    const Point c((x1 + x2) / 2, (y1 + y2) / 2);
    const double p = percent;
    // The whole percents gone past the piece's start, never below 0.
    const auto stepsPast = [p](double start) { return std::max(0.0, double(int64_t(p - start))); };
    const auto whole = [](double value) { return int(int64_t(value)); };

    std::vector<Triangle> triangles;
    // The outline is cut at 12.5, 37.5, 62.5 and 87.5 percent: half the top side, the right,
    // bottom and left sides, then the other half of the top. A piece is dropped once the percent
    // reaches its end. For x from 0 to 100, 6 percent moves this piece's start to 50 + 24 = 74.
    if (p < 12.5) {
        const int hx = x2 - (x2 - x1) / 2 - x1;
        triangles.push_back({c, {x2 + 1, y1}, {c.x + whole(hx * stepsPast(0) / 12.5), y1}});
    }
    // For y from 0 to 100, 25 percent counts 12 whole steps past 12.5, so the piece starts at 12 *
    // 100 / 25 = 48.
    if (p < 37.5)
        triangles.push_back({c, {x2 + 1, y2 + 1}, {x2 + 1, y1 + whole(stepsPast(12.5) * (y2 - y1) / 25)}});
    if (p < 62.5)
        triangles.push_back({c, {x1, y2 + 1}, {x2 - whole(stepsPast(37.5) * (x2 - x1) / 25) + 1, y2 + 1}});
    if (p < 87.5)
        triangles.push_back({c, {x1, y1}, {x1, y2 - whole(stepsPast(62.5) * (y2 - y1) / 25) + 1}});
    if (p < 100)
        triangles.push_back({c, {c.x, y1}, {x1 + whole((x2 - x1) / 2 * stepsPast(87.5) / 12.5), y1}});
    return triangles;
}

void UIProgressRect::setPercent(float percent)
{
    // Not a number fails both comparisons and so ends in the last branch.
    if (percent > 100.0f)
        m_percent = 100.0f;
    else if (percent > 0.0f)
        m_percent = percent;
    else
        m_percent = 0.0f;
    g_ui.notifyUiChanged();
}

void UIProgressRect::onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    static const GameStyleKey percentKey("percent");
    forEachStyleChild(*styleNode, [this](const QvMLNodePtr& node) {
        if (percentKey.matches(node->tag()))
            setPercent(node->value<float>());
    });
}
