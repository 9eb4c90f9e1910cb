/*
 * Places a widget around a point of the map and draws it there at once.
 */
#include "client/draw/MapWidgets.h"

#include "framework/core/const.h"
#include "framework/ui/UIWidget.h"

namespace mapwidgets {

void drawCentred(const UIWidgetPtr& widget, const Point& point)
{
    if (!widget || widget->isDestroyed())
        return;
    const Rect& current = widget->getRect();
    // Halves round down: 5 wide at x 100 starts at 98.
    const Rect rect(point.x - current.width() / 2, point.y - current.height() / 2, current.width(), current.height());
    widget->setRect(rect);
    widget->draw(rect, Fw::ForegroundPane);
}

} // namespace mapwidgets
