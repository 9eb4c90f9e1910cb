// Drawing a map view: the floors into its frame buffer, then the shown part of it onto the screen with
// what must stay sharp at screen resolution painted over it.

#include "client/views/MapView.h"

#include "client/views/ShaderManager.h"
#include "client/world/Map.h"
#include "client/world/Tile.h"

#include "framework/core/Clock.h"
#include "framework/graphics/PainterShaderProgram.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSurfaceFloor = 7;
/// Underground the ambient light is darkness, in the colour of white light.
constexpr Light kUndergroundLight{0, 215};
/// The ambient intensity from which lit tiles outside the view range no longer brighten the picture.
constexpr int kFullAmbientIntensity = 250;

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
    }

    // A frame buffer that was never sized would leave the drawing on the screen.
    if (m_frameBuffer->getTexture()) {
        m_frameBuffer->bind();
        g_painter->setAlphaWriting(true);
        g_painter->clear(Color::black);
        g_painter->setAlphaWriting(false);
        g_painter->setColor(Color::white);
        // The floors go here, from the highest cached floor down to the lowest so that upper floors
        // cover lower ones, each in the tile drawing's passes (`tiledraw::drawGround`, then
        // `drawGroundBorders`, then `drawThings`, `drawCreatures` and `drawEffects`, then missiles) at
        // the frame-buffer point of each tile, with the view range of the camera's pixel offset, the
        // tile draw flags, the effect settings and per tile its light target.
        m_frameBuffer->release();
    }
    if (m_lightView)
        m_lightView->draw();
    m_lastRenderStamp = g_clock.micros();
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
    // Creature names and bars, then the widgets that follow creatures, go here
    // (`creaturedraw::drawInformation` and `drawWidgets` over the visible creatures).
    drawTileOverlays(dest, source.topLeft(), h, v);
    // Names, bars and tile texts are darkened with the map; floating texts are not.
    if (m_lightView)
        m_lightView->drawToScreen(dest, source);
    // The static and animated texts of the map go here (the text drawing).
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
        for (const TilePtr& tile : m_visibleTiles[size_t(z)]) {
            const Point point = toScreen(transformPositionTo2D(tile->getPosition(), camera), dest, sourceTopLeft, h, v);
            // A fill is a square of one tile's screen size centred on the tile's top-left corner.
            if (tile->getFill() != Color::alpha) {
                g_painter->setColor(tile->getFill());
                g_painter->drawFilledRect(Rect(point.x - width / 2, point.y - height / 2, width, height));
                g_painter->setColor(Color::white);
            }
            // The tile's texts and its widget go here (`tiledraw::drawTexts` and `drawWidget`).
        }
    }
}
