#include "client/draw/TileDrawing.h"

#include "client/draw/MapWidgets.h"
#include "client/draw/ThingTypeDrawing.h"
#include "client/draw/TileDrawList.h"
#include "client/world/Creature.h"
#include "client/world/Effect.h"
#include "client/world/Map.h"
#include "client/world/StaticText.h"
#include "client/world/ThingType.h"
#include "client/world/Tile.h"
#include "client/world/WorldHooks.h"
#include "client/world/WorldSeams.h"

#include "framework/core/Clock.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "framework/graphics/Texture.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <string_view>

namespace tiledraw {

namespace {

constexpr int kTile = 32;
/// A tile's timer and label are drawn around their point inside this square.
constexpr int kTextArea = 128;
/// The light that shines up through a translucent surface tile.
constexpr Light kLightBelow{1, 215};

/// What a tile keeps at its bottom: grounds, borders and bottom items.
bool isBottom(const ThingType& type)
{
    return type.isGround() || type.isGroundBorder() || type.isOnBottom();
}

/// None of ground, border, bottom item and top item.
bool isPlain(const ThingType& type)
{
    return !isBottom(type) && !type.isOnTop();
}

int cutElevation(int elevation)
{
    return std::min(elevation, int(Tile::kMaxElevation));
}

Point lifted(const Point& dest, int elevation, float scale)
{
    const int lift = int(float(elevation) * scale);
    return {dest.x - lift, dest.y - lift};
}

/// The thing at an index of the stack, or null past its end: a stack that changes while a thing is
/// drawn cuts the walk short instead of reaching freed memory.
Thing* thingAt(const Tile& tile, size_t index)
{
    const TileStack& things = tile.getThings();
    return index < things.size() ? things[index].get() : nullptr;
}

/// Draws the thing at an index of the stack. A creature is held while it is drawn, as its drawing may
/// change the stack; an item is not, as drawing it changes nothing of the world, and a reference for
/// each of the thousands of items of a frame costs more than the rest of the walk.
void drawThing(const Tile& tile, size_t index, Thing& thing, const Point& at, float scale, uint32_t flags,
               LightView* lightView)
{
    if (thing.isHidden())
        return;
    const bool animate = (flags & DrawAnimations) != 0;
    if (!thing.isCreature()) {
        thing.draw(at, scale, animate, lightView);
        return;
    }
    const ThingPtr held = tile.getThings()[index];
    held->draw(at, scale, animate, lightView);
}

/// Walks the grounds, borders and bottom items from the bottom, drawing those of the kind `draw`
/// picks, each lifted by the elevation below it; answers the elevation they reach.
template <typename Picks>
int walkBottom(Tile& tile, const Point& dest, float scale, uint32_t flags, LightView* lightView, Picks&& picks)
{
    int elevation = 0;
    for (size_t i = 0;; ++i) {
        Thing* thing = thingAt(tile, i);
        if (!thing)
            break;
        const ThingType& type = *thing->rawGetThingType();
        if (!isBottom(type))
            break;
        if (picks(type))
            drawThing(tile, i, *thing, lifted(dest, elevation, scale), scale, flags, lightView);
        elevation = cutElevation(elevation + type.getElevation());
    }
    return elevation;
}

void drawFootprint(Tile& tile, const Point& at, float scale)
{
    const WorldHooks* hooks = worldHooks();
    if (tile.getFootprintId() == 0 || !hooks || !g_painter)
        return;
    const PainterShaderProgramPtr program = hooks->getFootprintProgram(tile.getFootprintId());
    const TexturePtr texture = hooks->getFootprintTexture(tile.getFootprintDirection());
    if (!program || !texture)
        return;
    const bool shaded = program->isLinked();
    if (shaded) {
        program->setTimeElapsed(float(tile.getFootprintTimer().ticksElapsed()) / 1000.0f);
        g_painter->setShaderProgram(program.get());
    }
    const Color kept = g_painter->getColor();
    g_painter->setColor(Color::white);
    const Size size(int(float(texture->getWidth()) * scale), int(float(texture->getHeight()) * scale));
    g_painter->drawTexturedRect(Rect(at, size), texture, Rect(Point(0, 0), texture->getSize()));
    if (shaded)
        g_painter->setShaderProgram(nullptr);
    g_painter->setColor(kept);
}

void drawMarker(const TexturePtr& marker, const Point& at, float scale)
{
    g_painter->setColor(Color::white);
    const Size size(int(float(marker->getWidth()) * scale), int(float(marker->getHeight()) * scale));
    g_painter->drawTexturedRect(Rect(at, size), marker, Rect(Point(0, 0), marker->getSize()));
}

/// A text of the tile drawn around its point, inside the square of text area around it.
void drawTextAt(StaticText& text, const Point& point)
{
    text.drawText(point, Rect(point.x - kTextArea / 2, point.y - kTextArea / 2, kTextArea, kTextArea));
}

} // namespace

void detail::walkGrounds(Tile& tile, const Point& dest, float scale, uint32_t flags, LightView* lightView)
{
    tile.setDrawCount(0);
    const bool grounds = flags & DrawGround;
    const int elevation = walkBottom(tile, dest, scale, flags, lightView,
                                     [&](const ThingType& type) { return grounds && type.isGround(); });
    tile.setDrawElevation(uint8_t(elevation));
    if (grounds && tile.hasLightBelow() && lightView)
        detail::addLightBelow(dest, scale, *lightView);
}

void detail::walkGroundBorders(Tile& tile, const Point& dest, float scale, uint32_t flags, LightView* lightView)
{
    const bool borders = flags & DrawGroundBorders;
    walkBottom(tile, dest, scale, flags, lightView,
               [&](const ThingType& type) { return borders && type.isGroundBorder(); });
}

void detail::addLightBelow(const Point& dest, float scale, LightView& lightView)
{
    if (LightSink* sink = thingdraw::lightSink())
        sink->addLightSource(lightView, dest + Point(int(16.0f * scale), int(16.0f * scale)), scale, kLightBelow);
}

namespace {
void drawCoveredNeighbours(Tile& tile, const Point& dest, float scale, uint32_t flags, const EffectOpacities& opacities,
                           const TexturePtr& marker, LightView* lightView, int reachX, int reachY);
} // namespace

void drawThings(Tile& tile, const Point& dest, float scale, uint32_t flags, const EffectOpacities& opacities,
                const TexturePtr& marker, LightView* lightView, const TileDrawList* list)
{
    const bool bottoms = flags & DrawOnBottom;
    int reachX = 0, reachY = 0;
    int elevation;
    if (list) {
        // The list's walk draws the bottom items and the common items together: both or neither.
        if (bottoms == ((flags & DrawItems) != 0)) {
            if (bottoms)
                list->draw(TileDrawList::Things, tile, dest, flags, lightView);
            elevation = bottoms ? list->getThingsElevation() : list->getBottomElevation();
            reachX = bottoms ? list->getCorpseReachX() : 0;
            reachY = bottoms ? list->getCorpseReachY() : 0;
            tile.setDrawElevation(uint8_t(elevation));
            if (reachX > 0 || reachY > 0)
                drawCoveredNeighbours(tile, dest, scale, flags, opacities, marker, lightView, reachX, reachY);
            return;
        }
    }
    elevation = walkBottom(tile, dest, scale, flags, lightView,
                           [&](const ThingType& type) { return bottoms && type.isOnBottom(); });

    if (flags & DrawItems) {
        for (size_t i = tile.getThings().size(); i-- > 0;) {
            Thing* thing = thingAt(tile, i);
            if (!thing)
                continue;
            const ThingType& type = *thing->rawGetThingType();
            if (!isPlain(type) || thing->isCreature())
                break;
            drawThing(tile, i, *thing, lifted(dest, elevation, scale), scale, flags, lightView);
            if (type.isLyingCorpse()) {
                reachX = std::max(reachX, type.getWidth() - 1);
                reachY = std::max(reachY, type.getHeight() - 1);
            }
            elevation = cutElevation(elevation + type.getElevation());
        }
    }
    tile.setDrawElevation(uint8_t(elevation));
    if (reachX > 0 || reachY > 0)
        drawCoveredNeighbours(tile, dest, scale, flags, opacities, marker, lightView, reachX, reachY);
}

namespace {
void drawCoveredNeighbours(Tile& tile, const Point& dest, float scale, uint32_t flags, const EffectOpacities& opacities,
                           const TexturePtr& marker, LightView* lightView, int reachX, int reachY)
{
    // The squares up and left under a large corpse: their creatures and effects stay above it.
    const Position& position = tile.getPosition();
    for (int i = -reachX; i <= 0; ++i) {
        for (int j = -reachY; j <= 0; ++j) {
            if (i == 0 && j == 0)
                continue;
            const TilePtr covered = g_map.getTile(position.translated(i, j));
            if (!covered)
                continue;
            const Point at(dest.x + int(float(kTile * i) * scale), dest.y + int(float(kTile * j) * scale));
            drawCreatures(*covered, at, scale, flags, lightView);
            drawEffects(*covered, at, scale, flags, opacities, marker, lightView);
        }
    }
}
} // namespace

void drawCreatures(Tile& tile, const Point& dest, float scale, uint32_t flags, LightView* lightView)
{
    if (!(flags & DrawCreatures) || tile.getDrawCount() < tile.getCoverCount())
        return;
    const int elevation = tile.getTopElevation();
    // Lifted the way every thing is: the footprint lies where the creatures stand.
    drawFootprint(tile, lifted(dest, elevation, scale), scale);

    const bool animate = flags & DrawAnimations;
    if (animate) {
        const Position& position = tile.getPosition();
        const CreatureVector& walking = tile.getWalkingCreatures();
        for (size_t i = 0; i < walking.size(); ++i) {
            const CreaturePtr creature = walking[i];
            if (creature->isHidden())
                continue;
            const Position from = creature->getPrewalkingPosition();
            const int lift = creature->getDrawElevation();
            const Point at(int(float(dest.x) + float((from.x - position.x) * kTile - lift) * scale),
                           int(float(dest.y) + float((from.y - position.y) * kTile - lift) * scale));
            creature->draw(at, scale, true, lightView);
        }
    }
    // The tile lists the creatures of its stack apart: most tiles have none, and their stacks need no walk.
    const size_t count = tile.getCreatures().empty() ? 0 : tile.getThings().size();
    for (size_t i = count; i-- > 0;) {
        Thing* thing = thingAt(tile, i);
        if (!thing || !thing->isCreature())
            continue;
        if (!animate || !static_cast<const Creature&>(*thing).isWalking())
            drawThing(tile, i, *thing, lifted(dest, elevation, scale), scale, flags, lightView);
    }
}

void drawEffects(Tile& tile, const Point& dest, float scale, uint32_t flags, const EffectOpacities& opacities,
                 const TexturePtr& marker, LightView* lightView, const TileDrawList* list)
{
    const int visits = tile.getDrawCount();
    tile.setDrawCount(visits + 1);
    if (visits < tile.getCoverCount())
        return;
    const int elevation = tile.getTopElevation();
    const Point top = lifted(dest, elevation, scale);
    const bool animate = flags & DrawAnimations;

    if (flags & DrawEffects) {
        const Position& position = tile.getPosition();
        const Position& center = g_map.getCentralPosition();
        const ThingList& effects = tile.getEffects();
        for (size_t i = 0; i < effects.size(); ++i) {
            const ThingPtr thing = effects[i];
            if (!thing->isEffect() || thing->isHidden())
                continue;
            auto& effect = static_cast<Effect&>(*thing);
            const int source = effect.getSource();
            const float opacity = source < int(opacities.size()) ? opacities[size_t(source)] : 1.0f;
            // Through the painter the effect draws with.
            WorldPainter* painter = world::painter();
            if (opacity < 1.0f && painter)
                painter->setOpacity(opacity);
            effect.drawEffect(top, scale, animate, position.x - center.x, position.y - center.y, lightView);
            if (opacity < 1.0f && painter)
                painter->setOpacity(1.0f);
        }
    }

    if ((flags & DrawOnTop) && list) {
        list->draw(TileDrawList::TopThings, tile, dest, flags, lightView);
    } else if (flags & DrawOnTop) {
        for (size_t i = 0;; ++i) {
            Thing* thing = thingAt(tile, i);
            if (!thing)
                break;
            if (thing->isOnTop())
                drawThing(tile, i, *thing, dest, scale, flags, lightView);
        }
    }

    if ((flags & DrawTooltipMarker) && marker && tile.hasTooltip() && g_painter)
        drawMarker(marker, top, scale);
}

void drawRest(Tile& tile, const Point& dest, uint32_t flags, const EffectOpacities& opacities, const TexturePtr& marker,
              LightView* lightView, const TileDrawList& list)
{
    if ((flags & DrawOnBottom) && (flags & DrawItems)) {
        // drawThings from the list, without its other cases.
        list.draw(TileDrawList::Things, tile, dest, flags, lightView);
        tile.setDrawElevation(uint8_t(list.getThingsElevation()));
        if (list.getCorpseReachX() > 0 || list.getCorpseReachY() > 0)
            drawCoveredNeighbours(tile, dest, 1.0f, flags, opacities, marker, lightView, list.getCorpseReachX(),
                                  list.getCorpseReachY());
    } else {
        drawThings(tile, dest, 1.0f, flags, opacities, marker, lightView, &list);
    }
    if (!tile.getCreatures().empty() || !tile.getWalkingCreatures().empty() || tile.getFootprintId() != 0)
        drawCreatures(tile, dest, 1.0f, flags, lightView);
    if (!tile.getEffects().empty() || (marker && tile.hasTooltip())) {
        drawEffects(tile, dest, 1.0f, flags, opacities, marker, lightView, &list);
        return;
    }
    // drawEffects with nothing but the top items to draw.
    const int visits = tile.getDrawCount();
    tile.setDrawCount(visits + 1);
    if (visits >= tile.getCoverCount() && (flags & DrawOnTop))
        list.draw(TileDrawList::TopThings, tile, dest, flags, lightView);
}

bool drawsRestFromListAlone(const Tile& tile, const TileDrawList& list, const TexturePtr& marker)
{
    return tile.getCreatures().empty() && tile.getWalkingCreatures().empty() && tile.getFootprintId() == 0 &&
           tile.getEffects().empty() && !(marker && tile.hasTooltip()) && tile.getCoverCount() == 0 &&
           list.getCorpseReachX() == 0 && list.getCorpseReachY() == 0;
}

void draw(Tile& tile, const Point& dest, float scale, uint32_t flags, const EffectOpacities& opacities,
          const TexturePtr& marker, LightView* lightView, const TileDrawList* list)
{
    drawGround(tile, dest, scale, flags, lightView, list);
    drawGroundBorders(tile, dest, scale, flags, lightView, list);
    drawThings(tile, dest, scale, flags, opacities, marker, lightView, list);
    drawCreatures(tile, dest, scale, flags, lightView);
    drawEffects(tile, dest, scale, flags, opacities, marker, lightView, list);
}

void drawStackThing(const Tile& tile, size_t index, const Point& at, float scale, uint32_t flags, LightView* lightView)
{
    if (Thing* thing = thingAt(tile, index))
        drawThing(tile, index, *thing, at, scale, flags, lightView);
}

void drawTexts(Tile& tile, const Point& dest)
{
    // Held: drawing does not change them, but the tile may let go of them meanwhile.
    const StaticTextPtr timer = tile.getTimerText();
    const StaticTextPtr label = tile.getTextLabel();
    const int remaining = tile.getTimer();
    const bool showsLabel = label && !label->getText().empty();
    Point point = dest;
    if (timer && remaining > 0) {
        // Formatted in place: the text is set, and measured, only when the tenth of a second changes.
        std::array<char, 16> buffer;
        const auto written = fmt::format_to_n(buffer.data(), buffer.size(), "{:.1f}", double(remaining) / 1000.0);
        const std::string_view text(buffer.data(), std::min(written.size, buffer.size()));
        if (timer->getText() != text)
            timer->setText(std::string(text));
        if (showsLabel)
            point.y -= 8;
        drawTextAt(*timer, point);
        point.y += 16;
    }
    if (showsLabel)
        drawTextAt(*label, point);
}

void drawWidget(Tile& tile, const Point& dest)
{
    const UIWidgetPtr widget = tile.getWidget();
    mapwidgets::drawCentred(widget, dest);
}

} // namespace tiledraw
