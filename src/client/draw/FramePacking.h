#pragma once

#include "framework/util/rect.h"
#include "framework/util/size.h"

#include <vector>

// How the frames of one animation phase are laid out: first each in a cell of a scratch picture, then
// trimmed to their visible pixels and packed tightly into the phase's texture.
namespace framepacking {

/// The largest scratch picture, in tiles of 32 pixels a side.
inline constexpr int kMaxScratchTiles = 32;

/// The scratch picture in tiles for `needed` tiles in cells of `cellWidth` x `cellHeight` tiles
/// (powers of two): the power-of-two rectangle of the smallest area, then of the smallest sides, that
/// holds them. When nothing up to 32 x 32 holds them, 32 x 32, and the cells past it stay unfilled.
Size scratchTiles(int cellWidth, int cellHeight, long long needed);

/// The smallest power of two at least `value` (1 for values below 2).
int powerOfTwoAtLeast(int value);

/// Shelf packing of the valid rectangles, tallest first, into rows about as wide as the square root of
/// their padded area. Each keeps its size and its position modulo `alignment`, and at least two pixels
/// lie between neighbours and before the first; an invalid rectangle comes back as (0, 0, -1, -1).
std::vector<Rect> packRects(const std::vector<Rect>& rects, int alignment);

} // namespace framepacking
