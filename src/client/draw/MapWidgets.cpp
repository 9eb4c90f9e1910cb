#include "client/draw/MapWidgets.h"

#include "framework/ui/UIWidget.h"

namespace mapwidgets {

void drawCentred(const UIWidgetPtr& widget, const Point& point)
{
    if (!widget || widget->isDestroyed())
        return;
    const Rect& current = widget->getRect();
    const Rect rect(point.x - current.width() / 2, point.y - current.height() / 2, current.width(), current.height());
    widget->setRect(rect);
    // The widget draws itself into `rect` with pane 1 here, once widgets draw (`UIWidget::draw`).
}

} // namespace mapwidgets
