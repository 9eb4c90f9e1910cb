#pragma once

#include "client/draw/DrawFlags.h"
#include "client/draw/TileDrawList.h"
#include "client/world/Declarations.h"

#include "framework/graphics/declarations.h"
#include "framework/util/point.h"

#include <array>
#include <cstddef>
#include <cstdint>

/// The passes that draw a tile, called by the map view per tile and pass, and whole by the tile widget.
/// `dest` is the top-left corner of the tile's square; `flags` are `DrawFlags`. Things are lifted by the
/// elevation of what lies under them (at most 24 pixels, times the scale); hidden things are skipped.
/// Creatures and effects are held while they are drawn. The passes allocate nothing. At scale 1 a pass
/// can take the tile's current draw list (`TileDrawList`) in place of walking the stack.

namespace tiledraw {

/// The opacity of the effects of each source (`Qvc::EffectSource` 0 to 3).
using EffectOpacities = std::array<float, 4>;

namespace detail {
/// The light that shines up through the surface onto a tile below it.
void addLightBelow(const Point& dest, float scale, LightView& lightView);
/// `drawGround` and `drawGroundBorders` walking the stack.
void walkGrounds(Tile& tile, const Point& dest, float scale, uint32_t flags, LightView* lightView);
void walkGroundBorders(Tile& tile, const Point& dest, float scale, uint32_t flags, LightView* lightView);
} // namespace detail

/// The grounds, and the light that shines up from below the surface; starts the tile's visits of the
/// frame. Inline, as the map view draws every square so.
inline void drawGround(Tile& tile, const Point& dest, float scale, uint32_t flags, LightView* lightView,
                       const TileDrawList* list = nullptr)
{
    if (!list) {
        detail::walkGrounds(tile, dest, scale, flags, lightView);
        return;
    }
    tile.setDrawCount(0);
    const bool grounds = flags & DrawGround;
    if (grounds)
        list->draw(TileDrawList::Grounds, tile, dest, flags, lightView);
    tile.setDrawElevation(uint8_t(list->getBottomElevation()));
    if (grounds && lightView && tile.hasLightBelow())
        detail::addLightBelow(dest, 1.0f, *lightView);
}
inline void drawGroundBorders(Tile& tile, const Point& dest, float scale, uint32_t flags, LightView* lightView,
                              const TileDrawList* list = nullptr)
{
    if (!list)
        detail::walkGroundBorders(tile, dest, scale, flags, lightView);
    else if (flags & DrawGroundBorders)
        list->draw(TileDrawList::Borders, tile, dest, flags, lightView);
}
/// The bottom items, then the common items from the top of the stack down; when large lying corpses
/// reach over squares up and left, those squares' creatures and effects are drawn again over them.
void drawThings(Tile& tile, const Point& dest, float scale, uint32_t flags, const EffectOpacities& opacities,
                const TexturePtr& marker, LightView* lightView, const TileDrawList* list = nullptr);
/// The footprint and the creatures, walking ones by the tiles they cross when animated; nothing while
/// a large corpse of a neighbour still has to cover the tile.
void drawCreatures(Tile& tile, const Point& dest, float scale, uint32_t flags, LightView* lightView);
/// The effects, the top items and the tooltip marker; counts a visit of the frame.
void drawEffects(Tile& tile, const Point& dest, float scale, uint32_t flags, const EffectOpacities& opacities,
                 const TexturePtr& marker, LightView* lightView, const TileDrawList* list = nullptr);
/// `drawThings`, `drawCreatures` and `drawEffects` at scale 1 from the tile's current draw list; a square
/// without creatures, footprint, effects or tooltip marker skips what would draw nothing.
void drawRest(Tile& tile, const Point& dest, uint32_t flags, const EffectOpacities& opacities, const TexturePtr& marker,
              LightView* lightView, const TileDrawList& list);
/// Whether `drawRest` draws nothing for the tile but its list's items and counts its one visit: no
/// creature stands on it or walks across it, no footprint, effect or tooltip marker shows on it, and no
/// large corpse reaches over it or from it. Such a tile draws the same frames every frame while it and
/// its list stay the same.
bool drawsRestFromListAlone(const Tile& tile, const TileDrawList& list, const TexturePtr& marker);
/// The whole tile, as the tile widget shows it: every pass but the texts and the widget.
void draw(Tile& tile, const Point& dest, float scale, uint32_t flags, const EffectOpacities& opacities,
          const TexturePtr& marker, LightView* lightView, const TileDrawList* list = nullptr);

/// The thing at an index of the stack, as the stack walks draw it: nothing past the stack's end or for
/// a hidden thing; a creature is held while it is drawn.
void drawStackThing(const Tile& tile, size_t index, const Point& at, float scale, uint32_t flags, LightView* lightView);

/// The running timer and the label of the tile, around `dest`.
void drawTexts(Tile& tile, const Point& dest);
/// The tile's widget, centred on `dest`.
void drawWidget(Tile& tile, const Point& dest);

} // namespace tiledraw
