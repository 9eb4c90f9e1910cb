#pragma once

#include "framework/graphics/CoordsBuffer.h"
#include "framework/util/color.h"
#include "framework/util/rect.h"

/// A widget's glyph quads and the screen rect and text colour they were built for; made at the
/// widget's first text draw, so that widgets never drawn carry none of it.
struct UIWidgetTextCoords
{
    CoordsBuffer coords;
    Rect rect;
    Color color = Color::white;
};
