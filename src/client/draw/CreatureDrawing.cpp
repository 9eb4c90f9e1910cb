// A creature's body: the squares around it, its outfit (companion, mount, wings, body with addons and
// four tinted parts, from the outfit atlas when it can), its mark, attached effects and light; and the
// same picture fitted into a creature widget's rectangle.

#include "client/draw/CreatureDrawing.h"

#include "client/draw/CreatureDrawCache.h"
#include "client/draw/OutfitComposites.h"
#include "client/draw/ThingTypeDrawing.h"
#include "client/world/Animator.h"
#include "client/world/Creature.h"
#include "client/world/Effect.h"
#include "client/world/Map.h"
#include "client/world/ThingType.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/WorldHooks.h"
#include "client/world/WorldTime.h"

#include "framework/core/Clock.h"
#include "framework/graphics/Batcher.h"
#include "framework/graphics/FrameBuffer.h"
#include "framework/graphics/FrameBufferManager.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/PainterShaderProgram.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace creaturedraw {

namespace {

constexpr int kTile = 32;
constexpr int kSurfaceFloor = 7;
/// Below this ambient intensity the local player always sheds a little light.
constexpr int kDarkAmbient = 64;
constexpr Light kPlayerMinimumLight{3, 215};

/// The map view drawing now, if any (`DrawingView`).
const MapViewSink* s_drawingView = nullptr;

int scaled(float value, float scale)
{
    return int(value * scale);
}

Point scaled(const Point& point, float scale)
{
    return {scaled(float(point.x), scale), scaled(float(point.y), scale)};
}

/// The pattern column of a facing: the four sides as they are, diagonals by their east or west half,
/// anything else South.
int patternOf(Qvc::Direction direction)
{
    switch (direction) {
    case Qvc::North:
    case Qvc::East:
    case Qvc::South:
    case Qvc::West:
        return direction;
    case Qvc::NorthEast:
    case Qvc::SouthEast:
        return Qvc::East;
    case Qvc::SouthWest:
    case Qvc::NorthWest:
        return Qvc::West;
    default:
        return Qvc::South;
    }
}

const ThingType* creatureType(int32_t id)
{
    return g_things.findThingType(id, ThingCategoryCreature);
}

/// The animator of a group of the type (or of the first group there is), or null.
Animator* animatorOf(const ThingType& type, FrameGroupType group)
{
    const FrameGroup* found = type.groupOrFallback(group);
    return found ? found->animator.get() : nullptr;
}

/// An even loop of the animator's duration at the creature's animation speed, from clock 0.
int phaseInPlace(const Creature& creature, const Animator& animator)
{
    const int64_t duration = int64_t(creature.getAnimationSpeedPercent()) * animator.getTotalDuration() / 100;
    return animator.getPhaseAtClock(std::max<int64_t>(duration, 1));
}

bool isStepping(const Creature& creature)
{
    return creature.isWalking() && creature.getWalkedPixels() < kTile;
}

/// The phase of a type worn by the creature (its look or its mount): the walking phase during a step,
/// an even loop when it animates in place, else the idle animation when animated.
int wornPhase(const Creature& creature, const ThingType& type, bool animate)
{
    int phase = isStepping(creature) ? creature.getWalkAnimationPhase() : 0;
    if (Animator* moving = creature.isAnimateInPlace() ? animatorOf(type, FrameGroupMoving) : nullptr)
        return phaseInPlace(creature, *moving);
    if (!isStepping(creature) && animate) {
        Animator* idle = animatorOf(type, FrameGroupIdle);
        phase = idle ? idle->getPhase() : 0;
    }
    return phase;
}

void drawType(const ThingType& type, const Point& dest, float scale, int layer, int xPattern, int yPattern,
              int zPattern, int phase, LightView* lightView, FrameGroupType group)
{
    thingdraw::drawThingType(type, dest, scale, layer, xPattern, yPattern, zPattern, phase, lightView, group);
}

/// Part colours and outfit effects, head, body, legs and feet.
struct Parts
{
    OutfitColors colors;
    std::array<int32_t, 4> effects;

    /// No part asks for an effect (or effects are switched off): the outfit can come from the atlas.
    bool plain() const
    {
        return !Creature::isDrawOutfitEffects() ||
               std::all_of(effects.begin(), effects.end(), [](int32_t effect) { return effect == 0; });
    }
};

Parts bodyParts(const Outfit& outfit)
{
    return {{outfit.getHeadColor(), outfit.getBodyColor(), outfit.getLegsColor(), outfit.getFeetColor()},
            {outfit.getHeadEffect(), outfit.getBodyEffect(), outfit.getLegsEffect(), outfit.getFeetEffect()}};
}

Parts mountParts(const Outfit& outfit)
{
    return {{outfit.getMountHeadColor(), outfit.getMountBodyColor(), outfit.getMountLegsColor(),
             outfit.getMountFeetColor()},
            {outfit.getMountHeadEffect(), outfit.getMountBodyEffect(), outfit.getMountLegsEffect(),
             outfit.getMountFeetEffect()}};
}

/// One frame drawn as its ready-made composite from the outfit atlas; false when that cannot be done
/// (no batching, a custom program, a phase outside the group, no room in the atlas).
bool drawFromOutfitAtlas(CreatureDrawCache::Composite& kept, const ThingType& type, const Point& dest, float scale,
                         FrameGroupType groupType, int xPattern, uint32_t addons, int zPattern, int phase,
                         const OutfitColors& colors, LightView* lightView)
{
    // The batcher draws the page as it is: a program of the painter's own would be lost.
    if (!g_batcher.isBatching() || g_painter->getShaderProgram())
        return false;
    const FrameGroup* group = type.groupOrFallback(groupType);
    if (!group || phase < 0 || phase >= group->phases || xPattern >= group->patternX || zPattern >= group->patternZ)
        return false;
    const AtlasRegion* region = kept.get(type, group->type, xPattern, addons, zPattern, phase, colors);
    if (!region)
        return false;

    const Point& displacement = type.getDisplacement();
    const int width = group->size.width(), height = group->size.height();
    const int x1 = dest.x - scaled(float(int((width - 1) * double(kTile)) + displacement.x), scale);
    const int y1 = dest.y - scaled(float(int((height - 1) * double(kTile)) + displacement.y), scale);
    const Rect cell(Point(x1, y1),
                    Point(x1 + scaled(float(width * kTile), scale) - 1, y1 + scaled(float(height * kTile), scale) - 1));
    g_batcher.addTexturedRect(cell, region->rect, region->texture, g_painter->getBatchColor());

    LightSink* sink = thingdraw::lightSink();
    if (lightView && sink && type.hasLight() && type.getLight().intensity != 0) {
        const Point center((cell.left() + cell.right()) / 2, (cell.top() + cell.bottom()) / 2);
        sink->addLightSource(*lightView, center, scale, type.getLight());
    }
    return true;
}

/// The four part masks of one row multiplied in with their colours, or drawn through their outfit
/// effect's program when the outfit is not plain and the game knows the effect.
void drawColorLayers(const ThingType& type, const Point& dest, float scale, int xPattern, int yPattern, int zPattern,
                     int phase, FrameGroupType group, const Parts& parts, bool plain, const Point& anchor)
{
    static constexpr std::array<int, 4> kMasks = {4, 1, 2, 3}; // head, body, legs, feet
    const std::array<const Color*, 4> colors = {&parts.colors.head, &parts.colors.body, &parts.colors.legs,
                                                &parts.colors.feet};
    const Color keptColor = g_painter->getColor();
    const Painter::CompositionMode keptMode = g_painter->getCompositionMode();
    const WorldHooks* hooks = plain ? nullptr : worldHooks();
    for (size_t part = 0; part < kMasks.size(); ++part) {
        bool multiply = false;
        PainterShaderProgramPtr program;
        if (hooks && parts.effects[part] != 0)
            program = hooks->getOutfitEffectProgram(uint32_t(parts.effects[part]), multiply);
        if (program && program->isLinked() && program->bind()) {
            program->setOrigin(anchor);
            g_painter->setShaderProgram(program.get());
            g_painter->setCompositionMode(multiply ? Painter::CompositionMode_Multiply : keptMode);
            drawType(type, dest, scale, kMasks[part], xPattern, yPattern, zPattern, phase, nullptr, group);
            g_painter->setShaderProgram(nullptr);
            continue;
        }
        g_painter->setCompositionMode(Painter::CompositionMode_Multiply);
        g_painter->setColor(*colors[part]);
        drawType(type, dest, scale, kMasks[part], xPattern, yPattern, zPattern, phase, nullptr, group);
        g_painter->setColor(keptColor);
    }
    g_painter->setColor(keptColor);
    g_painter->setCompositionMode(keptMode);
}

/// A colour-masked type (two layers or more) from the atlas when it is plain; otherwise each worn row
/// and its tinted parts.
void drawWorn(CreatureDrawCache::Composite& kept, const ThingType& type, const Point& dest, float scale,
              FrameGroupType group, int xPattern, uint32_t addons, int zPattern, int phase, const Parts& parts,
              const Point& anchor, int rows, LightView* lightView)
{
    const bool masked = type.getLayers(group) >= 2;
    const bool plain = parts.plain();
    if (masked && plain &&
        drawFromOutfitAtlas(kept, type, dest, scale, group, xPattern, addons, zPattern, phase, parts.colors, lightView))
        return;
    for (int y = 0; y < rows; ++y) {
        // Row 0 is the outfit itself; row y is worn when bit y - 1 of the addons is set.
        if (y > 0 && (y > 32 || !(addons >> (y - 1) & 1u)))
            continue;
        drawType(type, dest, scale, 0, xPattern, y, zPattern, phase, y == 0 ? lightView : nullptr, group);
        if (masked)
            drawColorLayers(type, dest, scale, xPattern, y, zPattern, phase, group, parts, plain, anchor);
    }
}

void drawWings(const Creature& creature, const ThingType& wings, const Point& point, float scale, int xPattern)
{
    int phase = 0;
    Animator* moving = animatorOf(wings, FrameGroupMoving);
    if (creature.isAnimateInPlace() && moving) {
        phase = phaseInPlace(creature, *moving);
    } else if (isStepping(creature)) {
        phase = moving ? moving->getPhaseAtElapsed(int64_t(creature.getWalkTicksElapsed()),
                                                   creature.getVisualStepDuration())
                       : 0;
    } else if (Animator* idle = animatorOf(wings, FrameGroupIdle)) {
        phase = idle->getPhase();
    }
    drawType(wings, point, scale, 0, xPattern, 0, 0, phase, nullptr, FrameGroupIdle);
}

/// An item or effect shown as the creature's outfit, cycling through its phases at a fixed pace.
void drawThingOutfit(const Creature& creature, const Point& dest, float scale, bool animate, LightView* lightView)
{
    const Outfit& outfit = creature.getOutfit();
    const ThingType* type = g_things.findThingType(outfit.getAuxId(), outfit.getCategory());
    const FrameGroup* group = type ? type->groupOrFallback(FrameGroupIdle) : nullptr;
    if (!group)
        return;
    const bool effect = outfit.getCategory() == ThingCategoryEffect;
    int phases = group->phases;
    int64_t frameTime = 500;
    if (effect) {
        phases = std::max(phases - 2, 1);
        frameTime = 90;
    }
    int phase = 0;
    if (phases > 1)
        phase = animate ? int(world::clock().millis() % (frameTime * phases) / frameTime) : phases - 1;
    if (effect)
        phase = std::min(phase + 1, phases);

    g_painter->setColor(creature.getOutfitTint());
    drawType(*type, dest - scaled(creature.getDisplacement(), scale), scale, 0, 0, 0, 0, phase, lightView,
             FrameGroupIdle);
    g_painter->setColor(Color::white);
}

void internalDrawOutfit(Creature& creature, const Point& anchor, float scale, bool animate, Qvc::Direction direction,
                        LightView* lightView)
{
    const Outfit& outfit = creature.getOutfit();
    if (outfit.getCategory() != ThingCategoryCreature) {
        drawThingOutfit(creature, anchor, scale, animate, lightView);
        return;
    }

    const int xPattern = patternOf(direction);
    g_painter->setColor(creature.getOutfitTint());
    const ThingType& look = *creature.rawGetThingType();
    const FrameGroupType group =
        isStepping(creature) || creature.isAnimateInPlace() ? FrameGroupMoving : FrameGroupIdle;
    creature.setFrameGroup(group);
    const int phase = wornPhase(creature, look, animate);
    const Point displacement = creature.getDisplacement();
    const int tile = scaled(float(kTile), scale);
    Point dest = anchor;

    const ThingType* companion = creatureType(outfit.getCompanion());
    if (companion && !outfit.isCompanionFlying()) {
        int companionPhase = 0;
        Animator* moving = creature.isAnimateInPlace() ? animatorOf(*companion, FrameGroupMoving) : nullptr;
        if (moving)
            companionPhase = phaseInPlace(creature, *moving);
        else if (Animator* own = animate ? animatorOf(*companion, group) : nullptr)
            companionPhase = own->getPhase();
        dest -= scaled(companion->getDisplacement(), scale) + Point(tile, 0);
        drawType(*companion, dest, scale, 0, xPattern, 0, 0, companionPhase, lightView, group);
        dest += scaled(displacement, scale) + Point(tile, 0);
    }

    int zPattern = 0;
    if (outfit.getMount() != 0) {
        if (const ThingType* mount = creatureType(outfit.getMount())) {
            dest -= scaled(mount->getDisplacement(), scale);
            drawWorn(CreatureDrawCache::of(creature).mount, *mount, dest, scale, group, xPattern, 0, 0,
                     wornPhase(creature, *mount, animate), mountParts(outfit), anchor, 1, lightView);
            dest += scaled(displacement, scale);
            zPattern = look.getNumPatternZ(group) - 1;
        } else {
            zPattern = look.getNumPatternZ(FrameGroupIdle) - 1;
        }
        zPattern = std::clamp(zPattern, 0, 1);
    }

    const ThingType* wings = creatureType(outfit.getWings());
    // Wings face the way the creature steps; a diagonal step shows its east or west side.
    if (wings && (xPattern == Qvc::South || xPattern == Qvc::East))
        drawWings(creature, *wings, anchor, scale,
                  creature.isWalking() ? patternOf(creature.getWalkDirection()) : xPattern);

    drawWorn(CreatureDrawCache::of(creature).look, look, dest, scale, group, xPattern, uint32_t(outfit.getAddons()),
             zPattern, phase, bodyParts(outfit), anchor, look.getNumPatternY(group), lightView);

    if (wings && (xPattern == Qvc::North || xPattern == Qvc::West))
        drawWings(creature, *wings, anchor, scale, xPattern);

    if (companion && outfit.isCompanionFlying()) {
        Animator* own = animate ? animatorOf(*companion, group) : nullptr;
        const Point position = anchor - scaled(companion->getDisplacement(), scale) - Point(tile, tile);
        drawType(*companion, position, scale, 0, xPattern, 0, 0, own ? own->getPhase() : 0, lightView, group);
    }
    g_painter->setColor(Color::white);
}

void drawSquare(const Point& topLeft, int side, int lineWidth, const Color& color)
{
    g_painter->setColor(color);
    g_painter->drawBoundingRect(Rect(topLeft.x, topLeft.y, side, side), lineWidth);
    g_painter->setColor(Color::white);
}

void addCreatureLight(const Creature& creature, const Point& center, float scale, LightView& lightView)
{
    LightSink* sink = thingdraw::lightSink();
    if (!sink)
        return;
    Light light = creature.getLight();
    if (creature.isLocalPlayer() &&
        (g_map.getLight().intensity < kDarkAmbient || creature.getPosition().z > kSurfaceFloor)) {
        light.intensity = std::max(light.intensity, kPlayerMinimumLight.intensity);
        if (light.color == 0 || light.color > kPlayerMinimumLight.color)
            light.color = kPlayerMinimumLight.color;
    }
    if (light.intensity != 0)
        sink->addLightSource(lightView, center, scale, light);
}

} // namespace

DrawingView::DrawingView(const MapViewSink& view) : m_previous(s_drawingView)
{
    s_drawingView = &view;
}

DrawingView::~DrawingView()
{
    s_drawingView = m_previous;
}

void draw(Creature& creature, const Point& dest, float scale, bool animate, LightView* lightView)
{
    if (!g_painter)
        return;
    creature.updateVisualWalkOffset();
    if (!creature.canBeSeen())
        return;

    Point p = dest;
    // At rest (most creatures in a frame) there is nothing to round.
    if (const PointF& offset = creature.getWalkOffset(); animate && (offset.x != 0.0f || offset.y != 0.0f))
        p += Point(int(std::lround(scale * offset.x)), int(std::lround(scale * offset.y)));
    const int lineWidth = std::max(1, scaled(2.0f, scale));
    if (animate) {
        if (creature.isSpecialSquareVisible())
            drawSquare(p + Point(scaled(4.0f, scale), scaled(4.0f, scale)), scaled(24.0f, scale), lineWidth,
                       creature.getSpecialSquareColor());
        if (creature.isTimedSquareVisible())
            drawSquare(p + Point(scaled(2.0f, scale), scaled(2.0f, scale)), scaled(28.0f, scale), lineWidth,
                       creature.getTimedSquareColor());
        if (creature.isStaticSquareVisible())
            drawSquare(p, scaled(32.0f, scale), lineWidth, creature.getStaticSquareColor());
    }

    internalDrawOutfit(creature, p, scale, animate,
                       creature.isWalking() ? creature.getWalkDirection() : creature.getDirection(), lightView);

    if (creature.isMarked())
        drawSquare(p, scaled(32.0f, scale), lineWidth, creature.getMarkedColor());

    creature.dropExpiredEffects();
    const MapViewSink* view = s_drawingView ? s_drawingView : g_map.getMapView().get();
    if (view && view->isDrawingEffects()) {
        for (const EffectPtr& slot : creature.getAttachedEffects()) {
            // Held: the slot may be refilled while its effect is drawn.
            if (const EffectPtr effect = slot)
                effect->drawEffect(p, scale, animate, 0, 0, lightView);
        }
    }

    if (lightView)
        addCreatureLight(creature, p + Point(scaled(16.0f, scale), scaled(16.0f, scale)), scale, *lightView);
}

void drawOutfit(Creature& creature, const Rect& destRect, bool exactSizeOnly, bool animate)
{
    if (!g_painter)
        return;
    const Outfit& outfit = creature.getOutfit();
    int size = 0;
    if (outfit.getCategory() == ThingCategoryCreature)
        size = creature.getExactSize();
    else if (const ThingType* type = g_things.findThingType(outfit.getAuxId(), outfit.getCategory()))
        size = type->getExactSize(0, 0, 0, 0, 0, FrameGroupIdle);
    if (exactSizeOnly) {
        if (size == 0)
            return;
    } else {
        size = std::max(int(float(size) * 0.75f), 48);
    }

    Point anchor(size - kTile, size - kTile);
    if (outfit.getCompanion() != 0)
        anchor -= creature.getDisplacement();
    else if (outfit.getMount() == 0)
        anchor += creature.getDisplacement();

    const Color keptColor = g_painter->getColor();
    if (g_painter->getOpacity() >= 1.0f && keptColor.a() >= 1.0f && destRect.width() == destRect.height()) {
        const Rect keptClip = g_painter->getClipRect();
        // An invalid clip of the painter means none; an empty rectangle stays empty, not unlimited.
        const Rect clip = keptClip.isValid() && destRect.isValid() ? destRect.intersection(keptClip) : destRect;
        if (!clip.isValid())
            return;
        g_painter->setClipRect(clip);
        g_painter->pushTransformMatrix();
        // Scaled by the fit, then moved to the rectangle, then through the transform in place (the
        // painter's matrices apply to row vectors, the left factor first).
        const float factor = float(destRect.width()) / float(size);
        const Matrix3 fit(factor, 0, 0, 0, factor, 0, float(destRect.left()), float(destRect.top()), 1);
        g_painter->setTransformMatrix(fit * g_painter->getTransformMatrix());
        internalDrawOutfit(creature, anchor, 1.0f, animate, creature.getDirection(), nullptr);
        g_painter->popTransformMatrix();
        g_painter->setColor(keptColor);
        g_painter->setClipRect(keptClip);
        return;
    }

    const FrameBufferPtr& buffer = g_framebuffers.getTemporaryFrameBuffer();
    // A type as large as a thing-type file allows would ask for a frame buffer no device makes.
    if (!buffer || size > g_graphics.getMaxTextureSize())
        return;
    buffer->resize(Size(size, size));
    buffer->bind();
    g_painter->setAlphaWriting(true);
    g_painter->clear(Color::alpha);
    internalDrawOutfit(creature, anchor, 1.0f, animate, creature.getDirection(), nullptr);
    buffer->release();
    buffer->draw(destRect, Rect(0, 0, size, size));
}

} // namespace creaturedraw
