#pragma once

#include "client/draw/TileDrawList.h"
#include "client/world/Declarations.h"

#include "framework/graphics/Painter.h"
#include "framework/util/point.h"
#include "framework/util/rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class LightView;

/// The grounds and the borders of a floor's tiles, gathered from their draw lists into one array per
/// walk, so that the grounds pass and the borders pass hand the painter a floor's quads without a call
/// per tile. The map view notes each frame which list every tile of the floor replays (`note`); a list
/// that is another one, or was built anew, or a tile that joins or leaves, puts the array out of date,
/// and it is gathered again before it is drawn.
class FloorDrawList
{
public:
    /// The floor now holds `count` tiles; a change of count puts the array out of date.
    void resize(size_t count)
    {
        if (m_lists.size() != count) {
            m_lists.assign(count, nullptr);
            m_current = false;
        }
    }
    /// The list the tile at `index` replays in the grounds and borders passes, or null if none.
    void note(size_t index, const TileDrawList* list)
    {
        if (m_lists[index] != list) {
            m_lists[index] = list;
            m_current = false;
        }
    }
    /// A noted list was built anew, or the floor's tiles changed.
    void invalidate() { m_current = false; }
    /// The floor's tiles moved to other places in its order: nothing is noted any more.
    void clear()
    {
        m_lists.clear();
        m_current = false;
    }

    /// Gathers the noted lists' steps again if they may have changed.
    void update();

    /// Draws a walk (`Grounds` or `Borders`) of every noted tile, in the floor's order; `draws[i]` holds
    /// the point (`dest`) and the light view (`lightTarget`) of the tile at `i` this frame.
    template <typename Draws>
    void draw(TileDrawList::Walk walk, const TileVector& tiles, const Draws& draws, uint32_t flags) const
    {
        const std::vector<Quad>& quads = m_quads[walk == TileDrawList::Grounds ? 0 : 1];
        for (const Quad& quad : quads) {
            const auto& place = draws[quad.tile];
            if (quad.special) {
                TileDrawList::drawStep(*quad.special, *tiles[quad.tile], place.dest, flags, place.lightTarget);
                continue;
            }
            const Rect source(quad.source[0], quad.source[1], quad.source[2], quad.source[3]);
            g_painter->drawTexturedRect(
                Rect(Point(place.dest.x + quad.offsetX, place.dest.y + quad.offsetY), source.size()), *quad.texture,
                source);
        }
    }

private:
    /// A step of a tile's list: a plain frame copied, else (`special`) the step itself.
    struct Quad
    {
        const TexturePtr* texture = nullptr;
        /// A frame with a light, or a thing drawn its own way.
        const TileDrawList::Step* special = nullptr;
        std::array<int16_t, 4> source{};
        int16_t offsetX = 0;
        int16_t offsetY = 0;
        uint32_t tile = 0;
    };

    /// Per tile of the floor: the list noted last frame. Their steps stay where they are until a list
    /// is built anew, which the map view reports.
    std::vector<const TileDrawList*> m_lists;
    std::array<std::vector<Quad>, 2> m_quads;
    bool m_current = false;
};
