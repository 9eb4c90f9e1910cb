// Drawing a map view: the floors into its frame buffer, then the shown part of it onto the screen with
// what must stay sharp at screen resolution painted over it.

#include "client/views/MapView.h"

#include "client/draw/CreatureDrawing.h"
#include "client/draw/CreatureInformation.h"
#include "client/draw/TileDrawing.h"
#include "client/views/ShaderManager.h"
#include "client/world/AnimatedText.h"
#include "client/world/Creature.h"
#include "client/world/Map.h"
#include "client/world/SpriteManager.h"
#include "client/world/StaticText.h"
#include "client/world/Tile.h"

#include "framework/core/Clock.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "framework/util/colormatch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSurfaceFloor = 7;
/// Underground the ambient light is darkness, in the colour of white light.
constexpr Light kUndergroundLight{0, 215};
/// The ambient intensity from which lit tiles outside the view range no longer brighten the picture.
constexpr int kFullAmbientIntensity = 250;
/// The auxiliary type of the effect outfit that hides a creature which is no player.
constexpr int kHiddenEffectOutfit = 13;
/// The animated text mode of a tile ping.
constexpr int kTilePingMode = 2;

/// Tiles ahead of the one looked at whose memory is asked for.
constexpr size_t kPrefetchDistance = 6;

/// Asks for the cache lines of a tile and its draw list.
void prefetch(const Tile* tile, const TileDrawList* list)
{
    const auto* tileBytes = reinterpret_cast<const char*>(tile);
    const auto* listBytes = reinterpret_cast<const char*>(list);
    for (size_t offset = 0; offset < sizeof(Tile); offset += 64)
        __builtin_prefetch(tileBytes + offset);
    for (size_t offset = 0; offset < sizeof(TileDrawList); offset += 64)
        __builtin_prefetch(listBytes + offset);
}

/// A tile's fill colour other than none, (0, 0, 0, 0) compared as bytes.
bool hasFill(const Color& fill)
{
    return !sameColor(fill, Color::alpha);
}

} // namespace

uint32_t MapView::getTileDrawFlags() const
{
    uint32_t flags = DrawGround | DrawGroundBorders | DrawOnBottom | DrawOnTop | DrawItems | DrawCreatures |
                     DrawAnimations | DrawTooltipMarker;
    if (m_drawEffects)
        flags |= DrawEffects;
    if (m_drawMissiles)
        flags |= DrawMissiles;
    return flags;
}

uint32_t MapView::getMapInformationFlags() const
{
    uint32_t flags = 0;
    if (m_drawHealthBars)
        flags |= DrawBars;
    if (m_drawNames)
        flags |= DrawNames;
    if (m_drawManaBar)
        flags |= DrawManaBar;
    if (m_drawArcs)
        flags |= DrawArcs;
    if (m_drawManaBarOthers)
        flags |= DrawManaBarOthers;
    return flags;
}

const MapView::ViewRange& MapView::getViewRange(const Point& pixelOffset) const
{
    Qvc::Direction direction = Qvc::InvalidDirection;
    if (pixelOffset.x != 0 && pixelOffset.y != 0)
        direction = Qvc::NorthEast;
    else if (pixelOffset.x != 0)
        direction = Qvc::East;
    else if (pixelOffset.y != 0)
        direction = Qvc::North;
    return m_viewRanges[size_t(direction)];
}

bool MapView::isTileInViewRange(const Position& camera, Tile& tile, const ViewRange& range) const
{
    // In a dark picture a light beyond the range still reaches into it.
    if (m_lightView && m_lightView->getGlobalLight().intensity < kFullAmbientIntensity && tile.hasLight())
        return true;
    const Position& position = tile.getPosition();
    const int dz = position.z - camera.z;
    const int dx = camera.x - position.x - dz;
    const int dy = camera.y - position.y - dz;
    if (dx >= range.left || dx < -range.right || dy >= range.top || dy < -range.bottom)
        return false;
    // The last column right and row down hold only what reaches back into the picture: walking
    // creatures and things larger than a square.
    if ((dx == -range.right || dy == -range.bottom) && tile.isSingleSized())
        return false;
    return true;
}

void MapView::draw()
{
    if (m_mustUpdateVisibleTiles)
        updateVisibleTiles();
    else if (m_mustRefreshCreatures)
        refreshVisibleCreatures();

    const Position camera = getCameraPosition();
    if (m_lightView) {
        m_lightView->reset();
        m_lightView->resize(m_frameBuffer->getSize(), m_tileSize);
        Light ambient = camera.z > kSurfaceFloor ? kUndergroundLight : g_map.getLight();
        ambient.intensity = uint8_t(std::max<int>(int(m_minimumAmbientLight * 255), ambient.intensity));
        m_lightView->setGlobalLight(ambient);
        if (m_mustCacheCoveredTiles)
            cacheCoveredTiles();
    }

    // A frame buffer that was never sized would leave the drawing on the screen.
    if (m_frameBuffer->getTexture()) {
        m_frameBuffer->bind();
        g_painter->setAlphaWriting(true);
        g_painter->clear(Color::black);
        g_painter->setAlphaWriting(false);
        g_painter->setColor(Color::white);
        if (isUsableCamera(camera)) {
            const creaturedraw::DrawingView drawing(*this);
            const ViewRange& range = getViewRange(cameraPixelOffset());
            const uint32_t flags = getTileDrawFlags();
            // Deepest first, so that upper floors cover lower ones.
            for (int z = m_highestCachedFloor; z >= m_lowestCachedFloor; --z)
                drawFloor(z, camera, range, flags);
        }
        m_frameBuffer->release();
    }
    if (m_lightView)
        m_lightView->draw();
    m_lastRenderStamp = g_clock.micros();
}

Point MapView::cameraPixelOffset() const
{
    if (!isFollowingCreature())
        return m_moveOffset;
    m_followingCreature->updateVisualWalkOffset();
    const PointF& walk = m_followingCreature->getWalkOffset();
    // Only whether an axis moves matters here: a fraction of a pixel still widens the range.
    return {walk.x > 0 ? 1 : walk.x < 0 ? -1 : 0, walk.y > 0 ? 1 : walk.y < 0 ? -1 : 0};
}

bool MapView::canReplayDrawLists() const
{
    const WorldPainter* painter = world::painter();
    return m_scaleFactor == 1.0f && painter && painter->drawsThingTypesWithPainter() && g_painter &&
           g_sprites.isLoaded();
}

MapView::FloorStamp MapView::floorStamp(int z, const Position& camera, const ViewRange& range, uint32_t flags) const
{
    FloorStamp stamp;
    stamp.generation = TileDrawList::currentGeneration();
    stamp.tileChanges = Tile::getFloorChanges(z);
    stamp.cache = m_cacheStamp;
    stamp.camera = camera;
    stamp.range = range;
    stamp.flags = flags;
    stamp.tileSize = m_tileSize;
    stamp.centre = m_virtualCenterOffset;
    stamp.painter = world::painter();
    stamp.lightView = m_lightView.get();
    stamp.darkLights = m_lightView && m_lightView->getGlobalLight().intensity < kFullAmbientIntensity;
    stamp.marker = m_tooltipTexture.get();
    return stamp;
}

void MapView::drawFloor(int z, const Position& camera, const ViewRange& range, uint32_t flags)
{
    FloorCache& floor = m_floors[size_t(z)];
    const bool replay = canReplayDrawLists();
    const FloorStamp stamp = floorStamp(z, camera, range, flags);
    // Kept from the second frame alike on: a floor that changes every frame would pay for building a
    // picture it never replays.
    if (replay && stamp == floor.stamp && !floor.lightBelow) {
        drawKeptFloor(z, camera, range, flags);
    } else {
        floor.kept.clear();
        floor.stamp = replay ? stamp : FloorStamp();
        drawFloorTiles(z, camera, range, flags, replay);
    }

    if (flags & DrawMissiles) {
        // Held: a missile may end its flight, and leave the list, while it is drawn.
        const std::vector<ThingPtr> missiles = g_map.getFloorMissiles(z);
        for (const ThingPtr& missile : missiles)
            missile->draw(transformPositionTo2D(missile->getPosition(), camera), m_scaleFactor, true,
                          m_lightView.get());
    }
}

bool MapView::prepareTileDraw(FloorCache& floor, size_t index, Tile& tile, bool covered, const Position& camera,
                              const ViewRange& range, bool replay, uint64_t generation)
{
    TileDraw& entry = floor.draws[index];
    entry.dest = transformPositionTo2D(tile.getPosition(), camera);
    entry.inRange = isTileInViewRange(camera, tile, range);
    entry.singleSizedGround = entry.inRange && tile.isSingleSizedGround();
    // A covered tile's light never reaches the picture.
    entry.lightTarget = m_lightView && !covered ? m_lightView.get() : nullptr;
    entry.list = nullptr;
    if (replay && entry.inRange) {
        TileDrawList& list = floor.lists[index];
        if (!list.isCurrent(tile, generation)) {
            list.build(tile, generation);
            floor.bottoms.invalidate();
        }
        entry.list = &list;
    }
    const bool replaysGround = entry.singleSizedGround && entry.list;
    floor.bottoms.note(index, replaysGround ? entry.list : nullptr);
    if (replaysGround) {
        // What the grounds pass sets on the tile, set while the tile is at hand; none of the floor's
        // grounds and borders reads it.
        tile.setDrawCount(0);
        tile.setDrawElevation(uint8_t(entry.list->getBottomElevation()));
    }
    return replaysGround && entry.lightTarget && tile.hasLightBelow();
}

void MapView::drawFloorTiles(int z, const Position& camera, const ViewRange& range, uint32_t flags, bool replay)
{
    FloorCache& floor = m_floors[size_t(z)];
    const TileVector& tiles = m_visibleTiles[size_t(z)];
    const std::vector<bool>& covered = m_coveredTiles[size_t(z)];
    if (floor.lists.size() != tiles.size())
        floor.lists.assign(tiles.size(), TileDrawList());
    floor.bottoms.resize(tiles.size());
    floor.draws.resize(tiles.size());
    const uint64_t generation = TileDrawList::currentGeneration();
    // The light that shines up through a tile is added by the grounds pass tile by tile.
    bool lightBelow = false;
    for (size_t i = 0; i < tiles.size(); ++i) {
        // The tiles and their lists lie apart in memory, and this is their first visit of the frame: asked
        // for a few tiles ahead, they arrive while the tiles before them are looked at.
        if (i + kPrefetchDistance < tiles.size())
            prefetch(tiles[i + kPrefetchDistance].get(), &floor.lists[i + kPrefetchDistance]);
        const bool isCovered = m_lightView && covered[i];
        lightBelow = prepareTileDraw(floor, i, *tiles[i], isCovered, camera, range, replay, generation) || lightBelow;
    }
    floor.lightBelow = lightBelow;

    // Grounds, then borders, each over the whole floor, so that borders overlap the neighbouring grounds.
    if (replay && !lightBelow) {
        drawFloorBottoms(tiles, floor, flags);
    } else {
        for (const KeptFloor::Pass pass : {KeptFloor::Grounds, KeptFloor::Borders})
            for (size_t i = 0; i < tiles.size(); ++i)
                drawTilePass(pass, *tiles[i], floor.draws[i], flags);
    }
    for (size_t i = 0; i < tiles.size(); ++i)
        drawTilePass(KeptFloor::Rest, *tiles[i], floor.draws[i], flags);
}

void MapView::drawKeptFloor(int z, const Position& camera, const ViewRange& range, uint32_t flags)
{
    FloorCache& floor = m_floors[size_t(z)];
    const TileVector& tiles = m_visibleTiles[size_t(z)];
    if (!floor.kept.isBuilt())
        floor.kept.build(tiles.size(), floor.draws, flags,
                         [&](size_t i) { return keptRoleOf(*tiles[i], floor.draws[i], flags); });

    // What a live tile holds may move it into the view range or out of it from one frame to the next.
    const std::vector<bool>& covered = m_coveredTiles[size_t(z)];
    const uint64_t generation = TileDrawList::currentGeneration();
    for (const uint32_t i : floor.kept.getLiveTiles())
        prepareTileDraw(floor, i, *tiles[i], m_lightView && covered[i], camera, range, true, generation);

    floor.kept.draw(tiles, floor.draws, flags,
                    [&](KeptFloor::Pass pass, size_t i) { drawTilePass(pass, *tiles[i], floor.draws[i], flags); });
}

KeptFloor::TileRole MapView::keptRoleOf(Tile& tile, const TileDraw& draw, uint32_t flags) const
{
    // A creature may grow, or light up, and so come into the view range without its tile changing.
    if (!tile.getCreatures().empty() || !tile.getWalkingCreatures().empty())
        return KeptFloor::Live;
    if (!draw.inRange)
        return KeptFloor::Absent;
    const bool drawsItems = (flags & DrawOnBottom) && (flags & DrawItems);
    if (drawsItems && draw.singleSizedGround && draw.list &&
        tiledraw::drawsRestFromListAlone(tile, *draw.list, m_tooltipTexture))
        return KeptFloor::Kept;
    return KeptFloor::Live;
}

void MapView::drawTilePass(KeptFloor::Pass pass, Tile& tile, const TileDraw& draw, uint32_t flags)
{
    const float scale = m_scaleFactor;
    const tiledraw::EffectOpacities& opacities = m_effectSettings.opacity;
    switch (pass) {
    case KeptFloor::Grounds:
        if (draw.singleSizedGround)
            tiledraw::drawGround(tile, draw.dest, scale, flags, draw.lightTarget, draw.list);
        break;
    case KeptFloor::Borders:
        if (draw.singleSizedGround)
            tiledraw::drawGroundBorders(tile, draw.dest, scale, flags, draw.lightTarget, draw.list);
        break;
    case KeptFloor::Rest:
        if (!draw.inRange)
            break;
        if (draw.singleSizedGround && draw.list) {
            tiledraw::drawRest(tile, draw.dest, flags, opacities, m_tooltipTexture, draw.lightTarget, *draw.list);
        } else if (draw.singleSizedGround) {
            tiledraw::drawThings(tile, draw.dest, scale, flags, opacities, m_tooltipTexture, draw.lightTarget,
                                 draw.list);
            tiledraw::drawCreatures(tile, draw.dest, scale, flags, draw.lightTarget);
            tiledraw::drawEffects(tile, draw.dest, scale, flags, opacities, m_tooltipTexture, draw.lightTarget,
                                  draw.list);
        } else {
            // The whole tile here: its grounds passes left it out.
            tiledraw::draw(tile, draw.dest, scale, flags, opacities, m_tooltipTexture, draw.lightTarget, draw.list);
        }
        break;
    }
}

void MapView::drawFloorBottoms(const TileVector& tiles, FloorCache& floor, uint32_t flags)
{
    floor.bottoms.update();
    if (flags & DrawGround)
        floor.bottoms.draw(TileDrawList::Grounds, tiles, floor.draws, flags);
    if (flags & DrawGroundBorders)
        floor.bottoms.draw(TileDrawList::Borders, tiles, floor.draws, flags);
}

void MapView::drawToScreen(const Rect& dest)
{
    // However many widgets and panes show the view, its floors are drawn once per frame.
    if (m_lastRenderStamp != g_clock.micros())
        draw();

    const Position camera = getCameraPosition();
    const Rect source = computeSourceRect(dest.size());

    if (m_mapShader && m_mapShader->bind()) {
        const float frameWidth = float(m_drawDimension.width() * m_tileSize);
        const float frameHeight = float(m_drawDimension.height() * m_tileSize);
        m_mapShader->setUniformValue(ShaderManager::MAP_CENTER_COORD_UNIFORM,
                                     float((source.left() + source.right()) / 2) / frameWidth,
                                     1.0f - float((source.top() + source.bottom()) / 2) / frameHeight);
        m_mapShader->setUniformValue(
            ShaderManager::MAP_GLOBAL_COORD_UNIFORM,
            float(int(float(camera.x - m_drawDimension.width() / 2) * float(m_tileSize))) / frameHeight,
            float(int(float(m_drawDimension.height() / 2 - camera.y) * float(m_tileSize))) / frameHeight);
        m_mapShader->setUniformValue(ShaderManager::MAP_ZOOM_UNIFORM, m_scaleFactor);
        m_mapShader->setUniformValue(ShaderManager::MAP_TEXTURE_SIZE_UNIFORM, frameWidth, frameHeight);
        g_painter->setShaderProgram(m_mapShader.get());
    }

    // The frame buffer replaces the destination's pixels, alpha included: replacing is blending off.
    g_painter->setColor(Color::white);
    g_painter->setOpacity(1.0f);
    Painter::flushBatch();
    const Painter::CompositionMode mode = g_painter->getCompositionMode();
    g_painter->setCompositionMode(Painter::CompositionMode_Replace);
    m_frameBuffer->draw(dest, source);
    g_painter->setShaderProgram(nullptr);
    g_painter->setOpacity(1.0f);
    Painter::flushBatch();
    g_painter->setCompositionMode(mode);

    if (!isUsableCamera(camera) || source.width() <= 0 || source.height() <= 0)
        return;
    const float h = float(dest.width()) / float(source.width());
    const float v = float(dest.height()) / float(source.height());
    drawCreatureInformation(dest, source.topLeft(), h, v);
    drawCreatureWidgets(dest, source.topLeft(), h, v);
    drawTileOverlays(dest, source.topLeft(), h, v);
    // Names, bars and tile texts are darkened with the map; floating texts are not.
    if (m_lightView)
        m_lightView->drawToScreen(dest, source);
    drawTexts(dest, source.topLeft(), h, v);
}

Point MapView::toScreen(const Point& framePoint, const Rect& dest, const Point& sourceTopLeft, float h, float v) const
{
    return {dest.left() + int(std::lround(float(framePoint.x - sourceTopLeft.x) * h)),
            dest.top() + int(std::lround(float(framePoint.y - sourceTopLeft.y) * v))};
}

void MapView::drawTileOverlays(const Rect& dest, const Point& sourceTopLeft, float h, float v)
{
    const Position camera = getCameraPosition();
    const int width = int(float(m_tileSize) * h);
    const int height = int(float(m_tileSize) * v);
    for (int z = m_highestCachedFloor; z >= m_lowestCachedFloor; --z) {
        // Looking at every tile of a floor costs a visit of each; most floors have nothing over them.
        if (Tile::getDecoratedTileCount(z) == 0)
            continue;
        const TileVector& tiles = m_visibleTiles[size_t(z)];
        for (size_t i = 0; i < tiles.size(); ++i) {
            // Most tiles have nothing over them: they cost no screen point and no reference.
            const Tile& plain = *tiles[i];
            if (!plain.hasDecorations())
                continue;
            const bool filled = hasFill(plain.getFill());
            if (!filled && !plain.getTextLabel() && !plain.getTimerText() && !plain.getWidget())
                continue;
            // Held, and the list read by index: the tile's widget runs scripts while it moves, which may
            // show the view again and rebuild its cache.
            const TilePtr tile = tiles[i];
            const Point point = toScreen(transformPositionTo2D(tile->getPosition(), camera), dest, sourceTopLeft, h, v);
            // A fill is a square of one tile's screen size centred on the tile's top-left corner.
            if (filled) {
                g_painter->setColor(tile->getFill());
                g_painter->drawFilledRect(Rect(point.x - width / 2, point.y - height / 2, width, height));
                g_painter->setColor(Color::white);
            }
            tiledraw::drawTexts(*tile, point);
            tiledraw::drawWidget(*tile, point);
        }
    }
}

bool MapView::isDrawnCreature(const Creature& creature)
{
    // An effect outfit of this kind stands for a creature that is not shown, unless a player wears it.
    const Outfit& outfit = creature.getOutfit();
    return !(outfit.getCategory() == ThingCategoryEffect && outfit.getAuxId() == kHiddenEffectOutfit) ||
           creature.isPlayer();
}

Point MapView::creatureFramePoint(Creature& creature, const Position& camera, int anchorY) const
{
    const Point anchor(int(float(16 - creature.getDisplacementX()) * m_scaleFactor),
                       int(float(anchorY - creature.getDisplacementY()) * m_scaleFactor));
    return transformPositionTo2D(creature.getPrewalkingPosition(false), camera) +
           creature.getDrawOffset(m_scaleFactor) + anchor;
}

void MapView::drawCreatureInformation(const Rect& dest, const Point& sourceTopLeft, float h, float v)
{
    const uint32_t flags = getMapInformationFlags();
    if (flags == 0)
        return;
    const Position camera = getCameraPosition();
    // Held: drawing may run scripts that change the list.
    const CreatureVector creatures = m_visibleCreatures;
    for (const CreaturePtr& creature : creatures) {
        if (!isDrawnCreature(*creature))
            continue;
        const Point point = toScreen(creatureFramePoint(*creature, camera, -2), dest, sourceTopLeft, h, v);
        const bool covered = g_map.isCovered(creature->getPrewalkingPosition(false), m_lowestCachedFloor);
        creaturedraw::drawInformation(*creature, point, dest, covered, flags);
    }
}

void MapView::drawCreatureWidgets(const Rect& dest, const Point& sourceTopLeft, float h, float v)
{
    const Position camera = getCameraPosition();
    const CreatureVector creatures = m_visibleCreatures;
    for (const CreaturePtr& creature : creatures) {
        if (isDrawnCreature(*creature))
            creaturedraw::drawWidgets(*creature,
                                      toScreen(creatureFramePoint(*creature, camera, 16), dest, sourceTopLeft, h, v));
    }
}

void MapView::drawTexts(const Rect& dest, const Point& sourceTopLeft, float h, float v)
{
    const Position camera = getCameraPosition();
    const auto screenPoint = [&](const Position& position) {
        return toScreen(transformPositionTo2D(position, camera), dest, sourceTopLeft, h, v);
    };
    if (m_drawStaticTexts) {
        const std::vector<StaticTextPtr> texts = g_map.getStaticTexts();
        for (const StaticTextPtr& text : texts) {
            if (text->getPosition().z == camera.z || text->getMessageMode() != Qvc::MessageNone)
                text->drawText(screenPoint(text->getPosition()), dest);
        }
    }
    if (!m_drawAnimatedTexts)
        return;
    const ThingList texts = g_map.getAnimatedTexts();
    // Tile pings come last, over the other texts, and only while both switches are on.
    for (const bool pings : {false, true}) {
        if (pings && !m_drawTilePings)
            break;
        for (const ThingPtr& thing : texts) {
            if (!thing->isAnimatedText() || thing->getPosition().z != camera.z)
                continue;
            auto& text = static_cast<AnimatedText&>(*thing);
            if ((text.getMode() == kTilePingMode) == pings)
                text.drawText(screenPoint(text.getPosition()), dest);
        }
    }
}
