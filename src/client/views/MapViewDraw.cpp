// Drawing a map view: its floors into its frame buffer (each floor's passes are in MapViewFloors.cpp),
// then the shown part of it onto the screen with what must stay sharp at screen resolution painted over
// it.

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
/// The auxiliary type of the effect outfit that hides a creature which is no player.
constexpr int kHiddenEffectOutfit = 13;
/// The animated text mode of a tile ping.
constexpr int kTilePingMode = 2;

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

void MapView::draw()
{
    noteTileChanges();
    const Position camera = getCameraPosition();
    // The camera may move without a word: a creature that is followed walks on.
    if (m_mustUpdateVisibleTiles || (isUsableCamera(camera) && camera != m_cachedCamera))
        updateVisibleTiles();
    else if (m_mustRefreshCreatures)
        refreshVisibleCreatures();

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
        creaturedraw::drawInformation(*creature, point, dest, isCoveredSquare(creature->getPrewalkingPosition(false)),
                                      flags);
    }
}

void MapView::drawCreatureWidgets(const Rect& dest, const Point& sourceTopLeft, float h, float v)
{
    const Position camera = getCameraPosition();
    const CreatureVector creatures = m_visibleCreatures;
    for (const CreaturePtr& creature : creatures) {
        // Most creatures have none: their place on the screen costs a look at the squares they walk over.
        const bool any = !creature->getBottomWidgets().empty() || !creature->getDirectionalWidgets().empty() ||
                         !creature->getTopWidgets().empty();
        if (any && isDrawnCreature(*creature))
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
