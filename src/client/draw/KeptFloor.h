#pragma once

#include "client/draw/DrawFlags.h"
#include "client/draw/TileDrawList.h"
#include "client/world/Declarations.h"

#include "framework/graphics/BatchQuad.h"
#include "framework/graphics/Painter.h"
#include "framework/util/rect.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

/// A floor's picture kept from one frame to the next: in drawing order, the grounds, the borders and
/// then the rest of its tiles, each kept frame already made ready for the batch at its place in the
/// frame buffer. An item that only animates keeps its place among them and shows the frame of its phase
/// of the moment, and the lights of kept frames are added in the order the passes would add them, each
/// before the next thing drawn anew. What must be drawn anew each frame stays in its place: a thing
/// drawn its own way, and the live tiles, drawn by the map view pass by pass (creatures, effects,
/// footprints, tooltip markers, large corpses, grounds larger than a square). Each tile's part of each
/// pass is kept apart, so that the picture can be gathered again from the one before: the parts that are
/// still right are moved over as they are, and only the others are gathered from their tiles' draw lists.
/// The kept frames stay where they were made ready for the camera of the first picture, and are drawn
/// moved by the camera's steps since: a part moved over after a step is copied, never rewritten. The
/// kept frames point at their textures in those lists, which the map view keeps in place while the
/// picture refers to them, and into the atlases' regions, which the map view watches
/// (`TextureAtlas::getRegionDrops`).
class KeptFloor
{
public:
    /// The passes over the floor, in their order.
    enum Pass : uint8_t
    {
        Grounds,
        Borders,
        Rest,
        PassCount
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
        m_offset = Point();
        m_parts.clear();
        m_liveTiles.clear();
        m_roles.clear();
    }

    /// Gathers the floor's passes. For the tile at `i` of `tiles`, `draws[i]` holds the point (`dest`) and
    /// the draw list (`list`) this frame draws it with, and `roleOf(i)` says how it takes part (a kept
    /// tile has a list). `previousOf(i)` is the index the tile had in the picture this one replaces while its list
    /// was not built anew since, else -1. A tile whose role there was the same keeps its part; any other
    /// part is gathered from its list anew, and so is every part without a picture before. `moved` is how
    /// far the camera's step moved the picture since the one before, in frame-buffer pixels.
    template <typename Draws, typename RoleOf, typename PreviousOf>
    void build(const TileVector& tiles, const Draws& draws, uint32_t flags, RoleOf&& roleOf, PreviousOf&& previousOf,
               const Point& moved)
    {
        const size_t tileCount = tiles.size();
        const size_t previousCount = m_built ? m_roles.size() : 0;
        m_offset = m_built ? m_offset + moved : Point();
        m_nextRoles.resize(tileCount);
        m_previous.resize(tileCount);
        m_liveTiles.clear();
        for (size_t i = 0; i < tileCount; ++i) {
            const TileRole role = roleOf(i);
            m_nextRoles[i] = role;
            if (role == Live)
                m_liveTiles.push_back(uint32_t(i));
            const int64_t previous = previousCount > 0 ? int64_t(previousOf(i)) : -1;
            const bool keeps = previous >= 0 && size_t(previous) < previousCount && m_roles[size_t(previous)] == role;
            m_previous[i] = keeps ? int32_t(previous) : -1;
        }
        std::swap(m_previousParts, m_parts);
        m_previousBegins.swap(m_begins);
        m_roles.swap(m_nextRoles);
        m_parts.clear();
        // A live tile takes part in every pass, whatever the flags: its own passes look at them.
        static constexpr TileDrawList::Walk kGrounds[] = {TileDrawList::Grounds};
        static constexpr TileDrawList::Walk kBorders[] = {TileDrawList::Borders};
        static constexpr TileDrawList::Walk kRest[] = {TileDrawList::Things, TileDrawList::TopThings};
        const Walks walks[PassCount] = {
            flags & DrawGround ? Walks(kGrounds) : Walks(),
            flags & DrawGroundBorders ? Walks(kBorders) : Walks(),
            flags & DrawOnTop ? Walks(kRest) : Walks(kRest, 1),
        };
        m_begins.resize(PassCount * tileCount + 1);
        for (uint8_t pass = 0; pass < PassCount; ++pass) {
            for (size_t i = 0; i < tileCount;) {
                // Tiles that follow each other as they did before keep their parts in one piece.
                const int32_t previous = m_previous[i];
                size_t end = i + 1;
                if (previous >= 0) {
                    while (end < tileCount && m_previous[end] == previous + int32_t(end - i))
                        ++end;
                    moveParts(Pass(pass), size_t(previous), previousCount, i, end - i);
                } else {
                    m_begins[pass * tileCount + i] = m_parts.ends();
                    addTile(Pass(pass), i, *tiles[i], draws[i].dest - m_offset, draws[i].list, walks[pass]);
                }
                i = end;
            }
        }
        m_begins.back() = m_parts.ends();
        m_built = true;
    }

    /// How the tile at `index` takes part in the picture.
    TileRole getRole(size_t index) const { return m_roles[index]; }
    /// The tiles drawn anew each frame, in the floor's order.
    const std::vector<uint32_t>& getLiveTiles() const { return m_liveTiles; }

    /// Replays the floor: `draws[i]` gives the point, the draw list and the light view of the tile at `i`,
    /// for the things drawn anew and the lights; `drawLive(pass, i)` draws a pass of a live tile.
    template <typename Draws, typename DrawLive>
    void draw(const TileVector& tiles, const Draws& draws, uint32_t flags, DrawLive&& drawLive)
    {
        showPhases((flags & DrawAnimations) != 0);
        size_t next = 0;
        size_t light = 0;
        for (uint32_t brk = 0; brk < m_parts.breaks.size(); ++brk) {
            const Break& entry = m_parts.breaks[brk];
            drawFrames(next, entry.frame);
            next = entry.frame;
            light = addLights(light, brk, draws);
            if (entry.step) {
                const auto& place = draws[entry.tile];
                TileDrawList::drawStep(*entry.step, *tiles[entry.tile], place.dest, flags, place.lightTarget);
            } else {
                drawLive(entry.pass, size_t(entry.tile));
            }
        }
        drawFrames(next, m_parts.frames.size());
        addLights(light, uint32_t(m_parts.breaks.size()), draws);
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
    /// The light of the kept frame at `frame`, of the tile at `tile`, added before the break at `brk` is
    /// drawn (after the last break when there is none).
    struct KeptLight
    {
        uint32_t brk = 0;
        uint32_t tile = 0;
        uint32_t frame = 0;
        Light light;
    };
    /// An item that only animates, whose kept frame at `frame` shows the frame of its phase among its
    /// `phases` frames from `variants` on. Its animator, if any, goes with the item; the item stays while
    /// the draw list it was kept from is current.
    struct Animated
    {
        uint32_t frame = 0;
        uint32_t variants = 0;
        Animator* animator = nullptr;
        uint8_t phases = 0;
    };
    /// Where a tile's part of a pass begins in each array of the picture.
    struct Begin
    {
        uint32_t frame = 0;
        uint32_t brk = 0;
        uint32_t light = 0;
        uint32_t animated = 0;
        uint32_t variant = 0;
    };
    struct Parts
    {
        /// The kept frames, made ready for the batch, read in a row.
        std::vector<BatchQuad> frames;
        std::vector<Break> breaks;
        std::vector<KeptLight> lights;
        std::vector<Animated> animated;
        /// The frames of each phase of the animated items, at their places like the kept frames.
        std::vector<BatchQuad> variants;

        Begin ends() const
        {
            return {uint32_t(frames.size()), uint32_t(breaks.size()), uint32_t(lights.size()),
                    uint32_t(animated.size()), uint32_t(variants.size())};
        }
        void clear()
        {
            frames.clear();
            breaks.clear();
            lights.clear();
            animated.clear();
            variants.clear();
        }
    };

    void drawFrames(size_t begin, size_t end) const
    {
        if (begin < end)
            g_painter->drawPreparedQuads(std::span(m_parts.frames).subspan(begin, end - begin), m_offset);
    }
    /// Adds the lights from `first` on that come before the break at `brk`; answers where the next begin.
    template <typename Draws> size_t addLights(size_t first, uint32_t brk, const Draws& draws) const
    {
        size_t i = first;
        for (; i < m_parts.lights.size() && m_parts.lights[i].brk <= brk; ++i) {
            const KeptLight& light = m_parts.lights[i];
            if (LightView* target = draws[light.tile].lightTarget)
                addLight(*target, m_parts.frames[light.frame], m_offset, light.light);
        }
        return i;
    }
    static void addLight(LightView& target, const BatchQuad& frame, const Point& offset, const Light& light);
    /// Makes each animated item's kept frame the frame of its phase of the moment, or an empty one when
    /// that phase has no frame.
    void showPhases(bool animate);

    using Walks = std::span<const TileDrawList::Walk>;
    void addTile(Pass pass, size_t index, Tile& tile, const Point& dest, const TileDrawList* list, Walks walks);
    /// Keeps a step of the tile at `index` in the picture, when it can be: a frame, with its light, or an
    /// item that only animates.
    bool keepStep(const TileDrawList::Step& step, size_t index, Tile& tile, const Point& dest,
                  const TileDrawList& list);
    /// Moves the parts of `count` tiles from `previous` on in the picture before (of `previousCount` tiles)
    /// over to the tiles from `first` on.
    void moveParts(Pass pass, size_t previous, size_t previousCount, size_t first, size_t count);

    Parts m_parts;
    std::vector<uint32_t> m_liveTiles;
    std::vector<TileRole> m_roles;
    /// Per pass, then per tile: where its part begins; the last entry is the end of every array.
    std::vector<Begin> m_begins;
    /// The picture before, while `build` gathers the next one from it, and the index each tile had there
    /// when it keeps its part.
    Parts m_previousParts;
    std::vector<Begin> m_previousBegins;
    std::vector<TileRole> m_nextRoles;
    std::vector<int32_t> m_previous;
    /// Where the frame buffer shows the kept frames, from where they were made ready.
    Point m_offset;
    bool m_built = false;
};
