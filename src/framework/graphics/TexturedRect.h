#pragma once

#include "framework/graphics/declarations.h"
#include "framework/util/rect.h"

/// A rectangle of a texture's texels (`source`) drawn into `dest`: what `Painter::drawTexturedRects`
/// takes a run of, for pictures kept from frame to frame.
struct TexturedRect
{
    Rect dest;
    Rect source;
    TexturePtr texture;
};
