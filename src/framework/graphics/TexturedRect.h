#pragma once

#include "framework/graphics/declarations.h"
#include "framework/util/rect.h"

/// A rectangle of a texture's texels (`source`) drawn into `dest`: what `Painter::drawTexturedRects`
/// takes a run of, for pictures kept from frame to frame. A kept picture is copied and moved as plain
/// bytes, so it names its texture without holding it: `owner` points at the reference that keeps it (never
/// null, the reference may be), which whoever keeps the picture keeps too; `texture` is that texture,
/// read in a row with the rectangles.
struct TexturedRect
{
    Rect dest;
    Rect source;
    const Texture* texture = nullptr;
    const TexturePtr* owner = nullptr;
};
