#pragma once

#include "framework/ui/declarations.h"
#include "framework/util/point.h"

namespace mapwidgets {

/// Moves a widget that follows a point of the map so that it is centred on the point, keeping its
/// size, and draws it there (pane 1). Moving it may run its scripts, which may let go of it: the
/// caller passes a pointer it holds.
void drawCentred(const UIWidgetPtr& widget, const Point& point);

} // namespace mapwidgets
