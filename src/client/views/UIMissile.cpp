/*
 * Draws the widget's own missile over the base widget's drawing, in the foreground pane and with a
 * painter present, at the point thingWidgetPoint gives; without a point the missile is left out.
 */
#include "client/views/UIMissile.h"

#include "client/views/ThingWidgetPlacement.h"
#include "client/world/Missile.h"

#include "framework/graphics/Painter.h"

UIMissile::UIMissile() : m_missile(std::make_shared<Missile>()) {}

void UIMissile::drawSelf(Fw::DrawPane drawPane)
{
    UIWidget::drawSelf(drawPane);
    if (!(drawPane & Fw::ForegroundPane) || !g_painter)
        return;
    if (const std::optional<Point> point = thingWidgetPoint(*m_missile, getRect(), getPaddingRect())) {
        g_painter->setColor(Color::white);
        m_missile->draw(*point, 1.0f, true);
    }
}
