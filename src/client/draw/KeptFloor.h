#pragma once

#include "client/draw/DrawFlags.h"
#include "client/draw/TileDrawList.h"
#include "client/world/Declarations.h"

#include "framework/graphics/Painter.h"
#include "framework/util/rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

/// A floor's picture kept from one frame to the next: in drawing order, the grounds, the borders and
/// then the rest of its tiles, each kept frame already at its place in the frame buffer. What must be
/// drawn anew each frame stays in its place: a step with a light or a thing drawn its own way, and the
/// live tiles, drawn by the map view pass by pass (creatures, effects, footprints, tooltip markers,
/// large corpses, grounds larger than a square). The map view builds it once a floor was drawn the
/// same way for two frames, and replays it while nothing the floor's picture depends on changed.
class KeptFloor
{
public:
    /// The passes over the floor, in their order.
    enum Pass : uint8_t
    {
        Grounds,
        Borders,
        Rest
    };

    /// How a tile of the floor takes part.
    enum TileRole : uint8_t
    {
        /// Out of the view range, and nothing on it could bring it back in: it draws nothing.
        Absent,
        /// Drawn from its draw list, the same way each frame.
        Kept,
        /// Drawn anew each frame.
        Live
    };

    bool isBuilt() const { return m_built; }
    void clear()
    {
        m_built = false;
        m_entries.clear();
        m_liveTiles.clear();
    }

    /// Gathers the floor's passes. `draws[i]` holds the point (`dest`) and the draw list (`list`) of the
    /// tile at `i` as the last frame drew it; `roleOf(i)` says how the tile takes part, and a kept tile
    /// has a list.
    template <typename Draws, typename RoleOf>
    void build(size_t tileCount, const Draws& draws, uint32_t flags, RoleOf&& roleOf)
    {
        clear();
        m_roles.resize(tileCount);
        for (size_t i = 0; i < tileCount; ++i) {
            m_roles[i] = roleOf(i);
            if (m_roles[i] == Live)
                m_liveTiles.push_back(uint32_t(i));
        }
        // A live tile takes part in every pass, whatever the flags: its own passes look at them.
        static constexpr TileDrawList::Walk kGrounds[] = {TileDrawList::Grounds};
        static constexpr TileDrawList::Walk kBorders[] = {TileDrawList::Borders};
        static constexpr TileDrawList::Walk kRest[] = {TileDrawList::Things, TileDrawList::TopThings};
        const Walks grounds = flags & DrawGround ? Walks(kGrounds) : Walks();
        const Walks borders = flags & DrawGroundBorders ? Walks(kBorders) : Walks();
        const Walks rest = flags & DrawOnTop ? Walks(kRest) : Walks(kRest, 1);
        for (size_t i = 0; i < tileCount; ++i)
            addTile(Grounds, i, draws[i].dest, draws[i].list, grounds);
        for (size_t i = 0; i < tileCount; ++i)
            addTile(Borders, i, draws[i].dest, draws[i].list, borders);
        for (size_t i = 0; i < tileCount; ++i)
            addTile(Rest, i, draws[i].dest, draws[i].list, rest);
        m_built = true;
    }

    /// The tiles drawn anew each frame, in the floor's order.
    const std::vector<uint32_t>& getLiveTiles() const { return m_liveTiles; }

    /// Replays the floor: kept frames go straight to the painter; `draws[i]` gives the point and the
    /// light view of the tile at `i` for the steps drawn anew, and `drawLive(pass, i)` draws a pass of a
    /// live tile.
    template <typename Draws, typename DrawLive>
    void draw(const TileVector& tiles, const Draws& draws, uint32_t flags, DrawLive&& drawLive) const
    {
        for (const Entry& entry : m_entries) {
            if (entry.texture) {
                const Rect source(entry.source[0], entry.source[1], entry.source[2], entry.source[3]);
                g_painter->drawTexturedRect(Rect(Point(entry.x, entry.y), source.size()), *entry.texture, source);
            } else if (entry.step) {
                const auto& place = draws[entry.tile];
                TileDrawList::drawStep(*entry.step, *tiles[entry.tile], place.dest, flags, place.lightTarget);
            } else {
                drawLive(entry.pass, size_t(entry.tile));
            }
        }
    }

private:
    /// A kept frame (`texture`), else a step drawn anew (`step`), else a live tile's pass.
    struct Entry
    {
        const TexturePtr* texture = nullptr;
        const TileDrawList::Step* step = nullptr;
        /// The kept frame's rectangle in its texture: left, top, width, height.
        std::array<int16_t, 4> source{};
        /// Where the kept frame lands in the frame buffer.
        int32_t x = 0;
        int32_t y = 0;
        uint32_t tile = 0;
        Pass pass = Grounds;
    };

    using Walks = std::span<const TileDrawList::Walk>;
    void addTile(Pass pass, size_t tile, const Point& dest, const TileDrawList* list, Walks walks);

    std::vector<Entry> m_entries;
    std::vector<uint32_t> m_liveTiles;
    /// Scratch of `build`.
    std::vector<TileRole> m_roles;
    bool m_built = false;
};
