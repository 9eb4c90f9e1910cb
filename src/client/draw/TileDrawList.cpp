#include "client/draw/TileDrawList.h"

#include "client/draw/ThingTypeDrawing.h"
#include "client/draw/ThingTypeTextures.h"
#include "client/draw/TileDrawing.h"
#include "client/world/Item.h"
#include "client/world/SpriteManager.h"
#include "client/world/ThingType.h"
#include "client/world/ThingTypeManager.h"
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

/// Whether an item draws the same picture every frame: one phase and no animator, no tint, shader or
/// mark. Whatever changes those bumps the revision of the tile that holds the item.
bool drawsAlike(const Thing& thing)
{
    if (!thing.isItem())
        return false;
    const auto& item = static_cast<const Item&>(thing);
    if (item.isMarked() || item.getAnimator() || !sameColor(item.getColor(), Color::alpha) || !item.getShader().empty())
        return false;
    const ThingType& type = *item.rawGetThingType();
    const FrameGroup* group = type.getFrameGroup(FrameGroupIdle);
    if (!group)
        group = type.getFrameGroup(FrameGroupMoving);
    return !group || group->phases < 2;
}

bool fitsInShort(int value)
{
    return value >= INT16_MIN && value <= INT16_MAX;
}

} // namespace

uint64_t TileDrawList::currentGeneration()
{
    return (uint64_t(g_things.getGeneration()) << 32) | g_sprites.getGeneration();
}

void TileDrawList::addStep(Tile& tile, size_t index, int elevation)
{
    const Thing& thing = *tile.getThings()[index];
    const auto placedItsOwnWay = [&] {
        m_ownWaySteps = true;
        m_steps.push_back({nullptr, {}, int16_t(-elevation), int16_t(-elevation), Light(), uint8_t(index)});
    };
    if (!drawsAlike(thing)) {
        placedItsOwnWay();
        return;
    }
    // What the item's own draw would hand the painter at scale 1: its idle frame (or the first group
    // there is) for its patterns, phase 0.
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
    const ThingTypeTextures::Phase* phase = ThingTypeTextures::getPhase(type, *group, 0);
    if (!phase || size_t(frameIndex) >= phase->frames.size())
        return;
    const ThingTypeTextures::Frame& frame = phase->frames[size_t(frameIndex)];
    const Point offset = phase->origin + frame.offset - Point(elevation, elevation);
    const Rect& source = frame.rect;
    // Kept small; a frame beyond what that holds is drawn the item's own way.
    if (!phase->texture || !fitsInShort(offset.x) || !fitsInShort(offset.y) || !fitsInShort(source.left()) ||
        !fitsInShort(source.top()) || !fitsInShort(source.width()) || !fitsInShort(source.height())) {
        placedItsOwnWay();
        return;
    }
    m_lit = m_lit || type.getLight().intensity != 0;
    m_steps.push_back(
        {phase->texture,
         {int16_t(source.left()), int16_t(source.top()), int16_t(source.width()), int16_t(source.height())},
         int16_t(offset.x),
         int16_t(offset.y),
         type.getLight(),
         uint8_t(index)});
}

void TileDrawList::build(Tile& tile, uint64_t generation)
{
    m_steps.clear();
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
