/*
 * Draws the widget's own effect over the base widget, in white rather than whatever colour the
 * painter had last; without a point for it, nothing more is drawn.
 */
#include "client/views/UIEffect.h"

#include "client/views/ThingWidgetPlacement.h"
#include "client/world/Effect.h"

#include "framework/graphics/Painter.h"

UIEffect::UIEffect() : m_effect(std::make_shared<Effect>())
{
    m_effect->updateDuration();
}

void UIEffect::drawSelf(Fw::DrawPane drawPane)
{
    UIWidget::drawSelf(drawPane);
    if (!(drawPane & Fw::ForegroundPane) || !g_painter)
        return;
    if (const std::optional<Point> point = thingWidgetPoint(*m_effect, getRect(), getPaddingRect())) {
        g_painter->setColor(Color::white);
        m_effect->drawEffect(*point, 1.0f, true, 0, 0);
    }
}
