#pragma once

#include "client/common/Position.h"

#include "framework/graphics/declarations.h"
#include "framework/util/color.h"
#include "framework/util/rect.h"

class Minimap;
struct MinimapBlock;

/// The minimap's pictures: each block of squares becomes a 64 x 64 texture of its colours, built
/// when first drawn and again only after one of its colours changed. The pictures are kept here, by
/// block, and not in the blocks: the path search's worker thread may hold the last share of a block,
/// and a texture must go on the thread that owns the GL context. Main thread only.
namespace minimapdraw {

/// The squares around `center` at `scale` pixels per square, over a fill of `color`, inside
/// `screenRect` (and the painter's clip). No squares are drawn when a block would be one pixel or
/// less, or the centre is no square of the 16 floors.
void draw(Minimap& minimap, const Rect& screenRect, const Position& center, float scale, const Color& color);

/// The block's current picture, or null when it has none (never drawn, or no coloured square).
TexturePtr pictureOf(const MinimapBlock& block);

/// Drops every picture; the client calls it before the graphics device goes.
void clearPictures();

} // namespace minimapdraw
