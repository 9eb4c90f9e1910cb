#pragma once

#include "client/draw/DrawFlags.h"
#include "client/draw/TileDrawList.h"
#include "client/world/Declarations.h"

#include "framework/graphics/Painter.h"
#include "framework/util/rect.h"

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
        m_frames.clear();
        m_breaks.clear();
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
        size_t next = 0;
        for (const Break& entry : m_breaks) {
            drawFrames(next, entry.frame);
            next = entry.frame;
            if (entry.step) {
                const auto& place = draws[entry.tile];
                TileDrawList::drawStep(*entry.step, *tiles[entry.tile], place.dest, flags, place.lightTarget);
            } else {
                drawLive(entry.pass, size_t(entry.tile));
            }
        }
        drawFrames(next, m_frames.size());
    }

private:
    /// What is drawn anew before the frame at `frame`: a step (`step`), else a live tile's pass.
    struct Break
    {
        size_t frame = 0;
        const TileDrawList::Step* step = nullptr;
        uint32_t tile = 0;
        Pass pass = Grounds;
    };

    void drawFrames(size_t begin, size_t end) const
    {
        if (begin < end)
            g_painter->drawTexturedRects(std::span(m_frames).subspan(begin, end - begin));
    }

    using Walks = std::span<const TileDrawList::Walk>;
    void addTile(Pass pass, size_t tile, const Point& dest, const TileDrawList* list, Walks walks);

    /// The kept frames, ready for the painter, read in a row. They name their textures in the lists' steps,
    /// which stay while the picture does: it is cleared with them or before them.
    std::vector<TexturedRect> m_frames;
    std::vector<Break> m_breaks;
    std::vector<uint32_t> m_liveTiles;
    /// Scratch of `build`.
    std::vector<TileRole> m_roles;
    bool m_built = false;
};
