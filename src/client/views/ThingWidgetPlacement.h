#pragma once

#include "client/world/Thing.h"
#include "client/world/ThingType.h"

#include "framework/util/rect.h"

#include <optional>

/// Where an effect or a missile widget draws its thing: its cell centred in a widget larger than the
/// thing, else its bottom-right cell on the padding rect's bottom-right corner. None for a thing whose
/// type does not exist.
inline std::optional<Point> thingWidgetPoint(const Thing& thing, const Rect& widgetRect, const Rect& paddingRect)
{
    const ThingType* type = thing.rawGetThingType();
    if (type->isNull())
        return std::nullopt;
    const int size = type->getExactSize(0, 0, 0, 0, 0, FrameGroupIdle);
    const int width = widgetRect.width(), height = widgetRect.height();
    if (size < width && size < height)
        return Point(paddingRect.right() - size / 2 - width / 2, paddingRect.bottom() - size / 2 - height / 2);
    return Point(paddingRect.right() - size, paddingRect.bottom() - size);
}
