#pragma once

#include "framework/ui/UIWidget.h"

// Steps shared by the game widgets that draw the base parts themselves, in their own order.
namespace gamewidgets {

/// Backgrounds at or below this alpha are not drawn, as for every widget.
inline constexpr float kMinVisibleBackgroundAlpha = 0.003f;

/// The background (when visible at all) and the image, over the widget rect.
inline void drawBackgroundAndImage(UIWidget& widget)
{
    const Rect& rect = widget.getRect();
    if (widget.getBackgroundColor().a() > kMinVisibleBackgroundAlpha)
        widget.drawBackground(rect);
    widget.drawImage(rect);
}

/// The border, the icon and the text, over the widget rect.
inline void drawBorderIconAndText(UIWidget& widget)
{
    const Rect& rect = widget.getRect();
    widget.drawBorder(rect);
    widget.drawIcon(rect);
    widget.drawText(rect);
}

} // namespace gamewidgets
