#pragma once

#include "client/world/Declarations.h"
#include "client/world/ThingTypeDefs.h"
#include "client/world/Tile.h"

#include "framework/graphics/Painter.h"
#include "framework/graphics/declarations.h"
#include "framework/util/point.h"
#include "framework/util/rect.h"

#include <array>
#include <boost/container/small_vector.hpp>
#include <cstdint>
#include <span>
#include <vector>

class LightView;

/// What the stack walks of a tile's passes draw at scale 1, resolved once from the stack: for each
/// pass in order, the frames of the items whose picture cannot change from frame to frame (texture,
/// where the frame lands from the tile's point, source rectangle, light), the frames of each phase of
/// the items that only animate, and, in their places, the things that draw themselves anew each frame
/// (creatures; items that carry a colour, a shader or a mark). Replaying it hands the painter the very
/// quads the walks would, in the same order. It is current while the tile's revision and the
/// generations of the thing types and sprites it was built with stay the same (`isCurrent`); its frames
/// go straight to the painter, so it is used only while the world painter draws thing types with it
/// (`WorldPainter::drawsThingTypesWithPainter`).
class TileDrawList
{
public:
    /// The stack walks, in the order the passes make them.
    enum Walk : uint8_t
    {
        Grounds,
        Borders,
        /// The bottom items from the bottom, then the common items from the top of the stack down.
        Things,
        TopThings,
        WalkCount
    };

    /// The generations of the thing types and the sprites, as one number.
    static uint64_t currentGeneration();

    bool isCurrent(const Tile& tile, uint64_t generation) const
    {
        return m_tile == &tile && m_generation == generation && m_revision == tile.getRevision();
    }
    /// Resolves the tile's stack anew; builds the phase textures it needs.
    void build(Tile& tile, uint64_t generation);
    /// Marks the list out of date whatever the tile's revision.
    void invalidate() { m_generation = 0; }

    /// Draws a walk's things at the tile's point `dest`; `lightView` takes the lights of its frames.
    void draw(Walk walk, Tile& tile, const Point& dest, uint32_t flags, LightView* lightView) const
    {
        const size_t begin = m_begins[walk], end = m_begins[walk + 1];
        // Most squares have no border, bottom or top item, and most draw only kept frames without light:
        // those cost no call but the painter's.
        if (begin == end)
            return;
        if (m_ownWaySteps || (m_lit && lightView)) {
            drawSteps(walk, tile, dest, flags, lightView);
            return;
        }
        for (size_t i = begin; i < end; ++i) {
            const Step& step = m_steps[i];
            const Rect source(step.source[0], step.source[1], step.source[2], step.source[3]);
            g_painter->drawTexturedRect(Rect(Point(dest.x + step.offsetX, dest.y + step.offsetY), source.size()),
                                        step.texture, source);
        }
    }

    /// The elevation in pixels the grounds, borders and bottom items reach, and with the common items.
    int getBottomElevation() const { return m_bottomElevation; }
    int getThingsElevation() const { return m_thingsElevation; }
    /// How many squares left and up the lying corpses among the common items reach.
    int getCorpseReachX() const { return m_reachX; }
    int getCorpseReachY() const { return m_reachY; }

    /// A frame as it was resolved: its texture, its rectangle there (left, top, width, height), and where
    /// it lands from the tile's point.
    struct Frame
    {
        TexturePtr texture;
        std::array<int16_t, 4> source{};
        int16_t offsetX = 0;
        int16_t offsetY = 0;

        Rect sourceRect() const { return {source[0], source[1], source[2], source[3]}; }
        Rect destAt(const Point& tilePoint) const
        {
            return {Point(tilePoint.x + offsetX, tilePoint.y + offsetY), Size(source[2], source[3])};
        }
    };
    /// A frame drawn as it was resolved, or (without texture) the thing at `stackIndex` drawn its own
    /// way at `offset` from the tile's point. An item that only animates is drawn its own way too, and
    /// also holds the frame of each of its `phases` (`getPhaseFrames`), from which a picture that knows
    /// the item's phase can draw it.
    struct Step : Frame
    {
        /// Intensity 0: none.
        Light light;
        uint8_t stackIndex = 0;
        uint8_t phases = 0;
        /// Where its phases' frames begin.
        uint8_t firstPhase = 0;

        /// Whether only the painter is needed: a kept frame without light.
        bool isPlain() const { return texture && light.intensity == 0; }
    };

    /// A walk's steps, in the order they are drawn.
    std::span<const Step> getSteps(Walk walk) const
    {
        return {m_steps.data() + m_begins[walk], size_t(m_begins[walk + 1] - m_begins[walk])};
    }
    /// The frames of each phase of an item that only animates, in the order of its phases.
    std::span<const Frame> getPhaseFrames(const Step& step) const
    {
        return {m_phaseFrames.data() + step.firstPhase, step.phases};
    }
    /// Draws one step at the tile's point `dest`, with its light, or the thing it stands for its own way.
    static void drawStep(const Step& step, Tile& tile, const Point& dest, uint32_t flags, LightView* lightView);

private:
    void drawSteps(Walk walk, Tile& tile, const Point& dest, uint32_t flags, LightView* lightView) const;
    /// Adds the step that draws the thing at `index` lifted by `elevation`.
    void addStep(Tile& tile, size_t index, int elevation);

    // What every frame compares first, ahead of the steps.
    /// The tile it was built from, only compared.
    const Tile* m_tile = nullptr;
    uint64_t m_generation = 0;
    uint32_t m_revision = 0;
    /// Where each walk's steps begin in `m_steps`; the last entry is their end.
    std::array<uint8_t, WalkCount + 1> m_begins{};
    uint8_t m_bottomElevation = 0;
    uint8_t m_thingsElevation = 0;
    uint8_t m_reachX = 0;
    uint8_t m_reachY = 0;
    /// Whether a kept frame has a light.
    bool m_lit = false;
    /// Whether a step draws a thing its own way.
    bool m_ownWaySteps = false;
    boost::container::small_vector<Step, 3> m_steps;
    /// The phases' frames of the items that only animate; most squares have none.
    std::vector<Frame> m_phaseFrames;
};
