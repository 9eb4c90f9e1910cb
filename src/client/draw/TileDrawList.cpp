#include "client/draw/TileDrawList.h"

#include "client/draw/ThingTypeDrawing.h"
#include "client/draw/ThingTypeTextures.h"
#include "client/draw/TileDrawing.h"
#include "client/world/Item.h"
#include "client/world/ThingType.h"
#include "client/world/Tile.h"

#include "framework/graphics/Painter.h"
#include "framework/util/colormatch.h"

#include <algorithm>
#include <cstdint>

namespace {

bool isBottom(const ThingType& type)
{
    return type.isGround() || type.isGroundBorder() || type.isOnBottom();
}

int cutElevation(int elevation)
{
    return std::min(elevation, int(Tile::kMaxElevation));
}

/// How an item's picture comes about from frame to frame.
enum class ItemLook
{
    /// The same every frame: one phase and no animator, no tint, shader or mark. Whatever changes those
    /// bumps the revision of the tile that holds the item.
    Alike,
    /// One of its phases each frame, and nothing else changes: no tint, shader or mark.
    Animated,
    OwnWay
};

ItemLook lookOf(const Thing& thing)
{
    if (!thing.isItem())
        return ItemLook::OwnWay;
    const auto& item = static_cast<const Item&>(thing);
    if (item.isMarked() || !sameColor(item.getColor(), Color::alpha) || !item.getShader().empty())
        return ItemLook::OwnWay;
    const ThingType& type = *item.rawGetThingType();
    const FrameGroup* group = type.getFrameGroup(FrameGroupIdle);
    if (!group)
        group = type.getFrameGroup(FrameGroupMoving);
    if (group && group->phases >= 2)
        return ItemLook::Animated;
    return item.getAnimator() ? ItemLook::OwnWay : ItemLook::Alike;
}

bool fitsInShort(int value)
{
    return value >= INT16_MIN && value <= INT16_MAX;
}

enum class Resolved
{
    Found,
    /// The phase or the frame is not there: nothing is drawn.
    Missing,
    /// It lies beyond what a kept frame holds.
    Unfit
};

/// The frame of the texture index `frameIndex` (an item's patterns) that a type shows at a phase of
/// `group`, lifted by `elevation`.
Resolved resolveFrame(const ThingType& type, const FrameGroup& group, int phase, int frameIndex, int elevation,
                      TileDrawList::Frame& frame)
{
    const ThingTypeTextures::Phase* built = ThingTypeTextures::getPhase(type, group, phase);
    if (!built || size_t(frameIndex) >= built->frames.size())
        return Resolved::Missing;
    const ThingTypeTextures::Frame& found = built->frames[size_t(frameIndex)];
    const Point offset = built->origin + found.offset - Point(elevation, elevation);
    const Rect& source = found.rect;
    // Kept small; a frame beyond that is drawn the item's own way.
    if (!built->texture || !fitsInShort(offset.x) || !fitsInShort(offset.y) || !fitsInShort(source.left()) ||
        !fitsInShort(source.top()) || !fitsInShort(source.width()) || !fitsInShort(source.height()))
        return Resolved::Unfit;
    frame = {built->texture,
             {int16_t(source.left()), int16_t(source.top()), int16_t(source.width()), int16_t(source.height())},
             int16_t(offset.x),
             int16_t(offset.y)};
    return Resolved::Found;
}

} // namespace

uint64_t TileDrawList::currentGeneration()
{
    return ThingTypeTextures::typesGeneration();
}

void TileDrawList::addStep(Tile& tile, size_t index, int elevation)
{
    const Thing& thing = *tile.getThings()[index];
    Step step;
    step.offsetX = int16_t(-elevation);
    step.offsetY = int16_t(-elevation);
    step.stackIndex = uint8_t(index);
    const ItemLook look = lookOf(thing);
    if (look == ItemLook::OwnWay) {
        m_ownWaySteps = true;
        m_steps.push_back(step);
        return;
    }
    // What the item's own draw would hand the painter at scale 1: its idle frame (or the first group
    // there is) for its patterns, at its phase.
    const auto& item = static_cast<const Item&>(thing);
    if (item.isHidden() || item.getId() == 0)
        return;
    const ThingType& type = *item.rawGetThingType();
    const FrameGroup* group = type.groupOrFallback(FrameGroupIdle);
    if (!group)
        return;
    int xPattern = 0, yPattern = 0, zPattern = 0;
    item.calculatePatterns(xPattern, yPattern, zPattern);
    const int frameIndex = ThingTypeTextures::frameIndex(type, *group, 0, xPattern, yPattern, zPattern);
    if (frameIndex < 0)
        return;
    step.light = type.getLight();
    if (look == ItemLook::Animated) {
        // Drawn its own way, from the frames of all its phases where its phase is known.
        m_ownWaySteps = true;
        const size_t first = m_phaseFrames.size();
        bool found = first + size_t(group->phases) <= UINT8_MAX;
        for (int phase = 0; found && phase < group->phases; ++phase)
            found = resolveFrame(type, *group, phase, frameIndex, elevation, m_phaseFrames.emplace_back()) ==
                    Resolved::Found;
        if (found) {
            step.phases = uint8_t(group->phases);
            step.firstPhase = uint8_t(first);
        } else {
            m_phaseFrames.resize(first);
        }
        m_steps.push_back(step);
        return;
    }
    switch (resolveFrame(type, *group, 0, frameIndex, elevation, step)) {
    case Resolved::Missing:
        return;
    case Resolved::Unfit:
        m_ownWaySteps = true;
        step.light = Light();
        break;
    case Resolved::Found:
        m_lit = m_lit || step.light.intensity != 0;
        break;
    }
    m_steps.push_back(step);
}

void TileDrawList::build(Tile& tile, uint64_t generation)
{
    m_steps.clear();
    m_phaseFrames.clear();
    m_lit = false;
    m_ownWaySteps = false;
    m_tile = &tile;
    m_revision = tile.getRevision();
    m_generation = generation;
    const TileStack& things = tile.getThings();

    // The walks of the tile passes, step for step: the grounds, the borders and the bottom items each
    // from the bottom, lifted by what lies under them.
    const auto walkBottom = [&](auto picks) {
        int elevation = 0;
        for (size_t i = 0; i < things.size(); ++i) {
            const ThingType& type = *things[i]->rawGetThingType();
            if (!isBottom(type))
                break;
            if (picks(type))
                addStep(tile, i, elevation);
            elevation = cutElevation(elevation + type.getElevation());
        }
        return elevation;
    };
    m_begins[Grounds] = 0;
    walkBottom([](const ThingType& type) { return type.isGround(); });
    m_begins[Borders] = uint8_t(m_steps.size());
    walkBottom([](const ThingType& type) { return type.isGroundBorder(); });
    m_begins[Things] = uint8_t(m_steps.size());
    int elevation = walkBottom([](const ThingType& type) { return type.isOnBottom(); });
    m_bottomElevation = uint8_t(elevation);
    int reachX = 0, reachY = 0;
    for (size_t i = things.size(); i-- > 0;) {
        const Thing& thing = *things[i];
        const ThingType& type = *thing.rawGetThingType();
        if (isBottom(type) || type.isOnTop() || thing.isCreature())
            break;
        addStep(tile, i, elevation);
        if (type.isLyingCorpse()) {
            reachX = std::max(reachX, type.getWidth() - 1);
            reachY = std::max(reachY, type.getHeight() - 1);
        }
        elevation = cutElevation(elevation + type.getElevation());
    }
    m_thingsElevation = uint8_t(elevation);
    m_reachX = uint8_t(std::clamp(reachX, 0, 255));
    m_reachY = uint8_t(std::clamp(reachY, 0, 255));

    m_begins[TopThings] = uint8_t(m_steps.size());
    for (size_t i = 0; i < things.size(); ++i) {
        if (things[i]->isOnTop())
            addStep(tile, i, 0);
    }
    m_begins[WalkCount] = uint8_t(m_steps.size());
}

void TileDrawList::drawSteps(Walk walk, Tile& tile, const Point& dest, uint32_t flags, LightView* lightView) const
{
    for (const Step& step : getSteps(walk))
        drawStep(step, tile, dest, flags, lightView);
}

void TileDrawList::drawStep(const Step& step, Tile& tile, const Point& dest, uint32_t flags, LightView* lightView)
{
    const Point at(dest.x + step.offsetX, dest.y + step.offsetY);
    if (!step.texture) {
        tiledraw::drawStackThing(tile, step.stackIndex, at, 1.0f, flags, lightView);
        return;
    }
    const Rect source(step.source[0], step.source[1], step.source[2], step.source[3]);
    const Rect screen(at, source.size());
    g_painter->drawTexturedRect(screen, step.texture, source);
    if (!lightView || step.light.intensity == 0)
        return;
    if (LightSink* sink = thingdraw::lightSink())
        sink->addLightSource(*lightView,
                             Point((screen.left() + screen.right()) / 2, (screen.top() + screen.bottom()) / 2), 1.0f,
                             step.light);
}
