#pragma once

// Geometry helpers shared by the widget's drawing steps; private to the UI library.

#include "framework/graphics/CoordsBuffer.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "framework/graphics/Texture.h"
#include "framework/util/rect.h"

#include <algorithm>
#include <cstdint>

namespace uidraw {

/// A piece tiled more often than this is stretched instead: a huge widget over a tiny picture would
/// otherwise fill memory with quads.
constexpr int64_t kMaxTiles = 1 << 16;

/// The part of the texture a source rect may read: an invalid rect stands for the whole texture, and
/// any rect is cut to the texture, since beyond it an atlas page holds other pictures. Invalid when
/// nothing remains.
inline Rect clipInTexture(const Rect& clip, const Texture& texture)
{
    const int width = texture.getWidth(), height = texture.getHeight();
    if (width <= 0 || height <= 0)
        return {};
    if (!clip.isValid())
        return Rect(0, 0, width, height);
    return Rect(Point(std::max(clip.left(), 0), std::max(clip.top(), 0)),
                Point(std::min(clip.right(), width - 1), std::min(clip.bottom(), height - 1)));
}

/// The source tiled over the destination from its top-left corner, the last tiles cut.
inline void addTiled(CoordsBuffer& coords, const Rect& dest, const Rect& src)
{
    if (!dest.isValid() || !src.isValid())
        return;
    const int64_t columns = (int64_t(dest.width()) + src.width() - 1) / src.width();
    const int64_t rows = (int64_t(dest.height()) + src.height() - 1) / src.height();
    if (columns * rows > kMaxTiles)
        coords.addRect(dest, src);
    else
        coords.addRepeatedRects(dest, src);
}

/// Cached geometry drawn with the painter's colour, through `shader` when one is given.
inline void drawCoords(CoordsBuffer& coords, const TexturePtr& texture, const PainterShaderProgramPtr& shader)
{
    if (!shader) {
        g_painter->drawTextureCoords(coords, texture);
        return;
    }
    // Held while it draws: the painter keeps only a plain pointer.
    const PainterShaderProgramPtr held = shader;
    g_painter->setShaderProgram(held.get());
    g_painter->drawTextureCoords(coords, texture);
    g_painter->setShaderProgram(nullptr);
}

} // namespace uidraw
