/*
 * Keeps the map view's camera, its geometry and its drawing switches, and converts between
 * squares, frame buffer pixels and destination pixels. Camera changes only mark the tile cache for
 * an update, while geometry changes and some switches ask for a full scan, so the setters do no
 * scanning themselves. updateGeometry is the one place that sets the tile size, the centre offsets
 * and the scale factor together, and computeSourceRect and getPosition rely on those values
 * agreeing. Pixel shifts smaller than a square never touch the cache: they only move the rectangle
 * cut out of the frame buffer.
 */
#include "client/views/MapView.h"
#include "client/views/ShaderManager.h"

#include "client/world/Creature.h"
#include "client/world/Map.h"

#include "framework/core/Logger.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/TextureManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Must stay in ascending order: updateGeometry stops at the first size that does not fit and keeps
// the one before it.
constexpr std::array<int, 6> kTileSizes{1, 2, 4, 8, 16, 32};

/// x + delta, kept within what a position coordinate holds.
int32_t addSaturated(int32_t x, int64_t delta)
{
    return int32_t(std::clamp<int64_t>(int64_t(x) + delta, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

} // namespace

// The frame buffer is the view's own, as the light view's is: the frame buffer manager would keep
// the frame buffer of every map widget ever made until the graphics end.
MapView::MapView() : m_frameBuffer(std::make_shared<FrameBuffer>()), m_mapShader(g_shaders.getDefaultMapShader())
{
    // The map's awareness: rows up, columns right, rows down, columns left.
    const AwareRange& aware = g_map.getAwareRange();
    // The whole aware area at the largest tile size: 8 columns left and 9 right give (9 + 8 + 1) *
    // 32 = 576 pixels.
    m_optimizedSize =
        Size((aware.right + aware.left + 1) * kMaxTileSize, (aware.top + aware.bottom + 1) * kMaxTileSize);
    updateGeometry({15, 11}, m_optimizedSize);

    // One more square on the side a walk moves towards, on both axes for a diagonal walk.
    const int a = aware.top, b = aware.right;
    for (int direction = 0; direction < int(m_viewRanges.size()); ++direction) {
        // The range starts symmetric, built from the top and right values alone. Both ends of an
        // axis then grow, so opposite directions share the same numbers: with top 6 and right 8,
        // north and south give 7, 8, 7, 8 and a diagonal gives 7, 9, 7, 9. The invalid direction
        // keeps the plain range.
        ViewRange range{a, b, a, b};
        const bool vertical = direction == Qvc::North || direction == Qvc::South;
        const bool horizontal = direction == Qvc::East || direction == Qvc::West;
        const bool diagonal = direction >= Qvc::NorthEast && direction <= Qvc::NorthWest;
        if (vertical || diagonal) {
            ++range.top;
            ++range.bottom;
        }
        if (horizontal || diagonal) {
            ++range.right;
            ++range.left;
        }
        m_viewRanges[size_t(direction)] = range;
    }
}

MapView::~MapView() = default;

// Camera ---------------------------------------------------------------------------------------------

Position MapView::getCameraPosition() const
{
    if (!isFollowingCreature())
        return m_customCameraPosition;
    const Position position = m_followingCreature->getPrewalkingPosition(false);
    if (position.isMapPosition()) {
        // Recorded on each successful query, as the fallback below has no other source for the
        // creature's last square.
        m_lastFollowedPosition = position;
        return position;
    }
    // Off the map (gone from the view, or never placed): the camera stays where the creature was last.
    return m_lastFollowedPosition.isValid() ? m_lastFollowedPosition : m_customCameraPosition;
}

void MapView::followCreature(const CreaturePtr& creature)
{
    m_follow = true;
    m_followingCreature = creature;
    // Cleared so that a new creature that is not on the map yet does not leave the camera at the
    // previous creature's square.
    m_lastFollowedPosition = Position();
    requestCameraUpdate();
}

void MapView::setCameraPosition(const Position& position)
{
    // The creature pointer is kept, but with this flag off isFollowingCreature answers false and
    // the view's own position counts.
    m_follow = false;
    m_customCameraPosition = position;
    requestCameraUpdate();
}

void MapView::movePixels(int x, int y)
{
    // In 64 bits: a script may pass any int, and the carried squares must not overflow.
    const int64_t offsetX = int64_t(m_moveOffset.x) + x;
    const int64_t offsetY = int64_t(m_moveOffset.y) + y;
    // Division truncates towards zero and the remainder keeps the sign: an offset of 20 moved by
    // 50 carries 2 squares and leaves 6, while -20 moved by -20 carries -1 and leaves -8.
    const int64_t squaresX = offsetX / kMaxTileSize;
    const int64_t squaresY = offsetY / kMaxTileSize;
    m_moveOffset = Point(int(offsetX % kMaxTileSize), int(offsetY % kMaxTileSize));
    // Without a whole square the same tiles stay in view, so the cache needs no update.
    if (squaresX == 0 && squaresY == 0)
        return;
    m_customCameraPosition.x = addSaturated(m_customCameraPosition.x, squaresX);
    m_customCameraPosition.y = addSaturated(m_customCameraPosition.y, squaresY);
    requestCameraUpdate();
}

// Geometry -------------------------------------------------------------------------------------------

void MapView::setVisibleDimension(const Size& visibleDimension)
{
    if (visibleDimension == m_visibleDimension)
        return;
    // Odd sides give the camera's square a true middle, and with the margin of 3 they make the
    // draw dimension even, which getPosition's arithmetic counts on. A negative odd side fails
    // here too, since its remainder is -1.
    const bool odd = visibleDimension.width() % 2 == 1 && visibleDimension.height() % 2 == 1;
    if (!odd) {
        g_logger.traceError("visible dimension must be odd");
        return;
    }
    if (visibleDimension.width() < 3 || visibleDimension.height() < 3) {
        g_logger.traceError("reach max zoom in");
        return;
    }
    updateGeometry(visibleDimension, m_optimizedSize);
}

void MapView::setOptimizedSize(const Size& optimizedSize)
{
    updateGeometry(m_visibleDimension, optimizedSize);
}

void MapView::updateGeometry(const Size& visibleDimension, const Size& optimizedSize)
{
    // Scripts reach this through the widget's zoom and size: every side is limited before any of it
    // sizes the frame buffer, whose allocation would be fatal when the device refuses it.
    const Size visible(std::clamp(visibleDimension.width(), 1, kMaxVisibleSide),
                       std::clamp(visibleDimension.height(), 1, kMaxVisibleSide));
    // For 1023 squares a side, 1026 * 8 = 8208 pixels exceeds kMaxFrameSide, so the tile size ends
    // at 4 or less.
    const int64_t limit = std::min(g_graphics.getMaxTextureSize(), kMaxFrameSide);

    int chosen = 0;
    // Takes the smallest tile that makes the visible area larger than the destination on both
    // axes, or else the largest that fits the limit. With 15x11 squares and a 200x150 destination,
    // size 8 gives 120x88 and size 16 gives 240x176, so 16 is chosen and the frame is 288x224.
    for (const int size : kTileSizes) {
        const int64_t frameWidth = int64_t(visible.width() + kDrawMargin) * size;
        const int64_t frameHeight = int64_t(visible.height() + kDrawMargin) * size;
        if (frameWidth > limit || frameHeight > limit)
            break;
        chosen = size;
        // The visible area already exceeds the destination both ways: a larger tile gains nothing.
        if (optimizedSize.width() < int64_t(visible.width()) * size &&
            optimizedSize.height() < int64_t(visible.height()) * size)
            break;
    }
    // Not even one pixel per square fits. Nothing has been assigned yet, so the previous geometry
    // stays whole.
    if (chosen == 0) {
        g_logger.traceError("reached max zoom out");
        return;
    }

    m_visibleDimension = visible;
    m_drawDimension = visible + Size(kDrawMargin, kDrawMargin);
    // The camera's column and row in the frame: 18x14 drawn squares put it at (8, 6).
    m_virtualCenterOffset = Point(m_drawDimension.width() / 2 - 1, m_drawDimension.height() / 2 - 1);
    m_visibleCenterOffset = m_virtualCenterOffset;
    m_tileSize = chosen;
    m_optimizedSize = optimizedSize;
    // 0.03125 is 1/32, so offsets given at 32 pixels per square become frame buffer pixels.
    m_scaleFactor = float(chosen) * 0.03125f;
    m_frameBuffer->resize(m_drawDimension * chosen);
    // Cell positions depend on the draw dimension and the tile size, so the cached ones cannot be
    // moved along and need a scan.
    requestVisibleTilesCacheUpdate();
}

Rect MapView::computeSourceRect(const Size& destSize) const
{
    const int visibleWidth = m_visibleDimension.width() * m_tileSize;
    const int visibleHeight = m_visibleDimension.height() * m_tileSize;
    // Of the three margin squares one lies left of and above the visible area and two lie beyond
    // it: (18 - 15 - 1) / 2 = 1. The camera's column 8 thus becomes visible column 7, the middle
    // of 15.
    int x = int((m_drawDimension.width() - m_visibleDimension.width() - 1) * 0.5f) * m_tileSize;
    int y = int((m_drawDimension.height() - m_visibleDimension.height() - 1) * 0.5f) * m_tileSize;

    if (isFollowingCreature()) {
        // Brought up to date before it is read, so the picture shifts by the walk as it stands
        // now. The view's own pixel shift is ignored while a creature is followed.
        m_followingCreature->updateVisualWalkOffset();
        const PointF& walkOffset = m_followingCreature->getWalkOffset();
        x += int(std::lround(m_scaleFactor * walkOffset.x));
        y += int(std::lround(m_scaleFactor * walkOffset.y));
    } else if (!m_moveOffset.isNull()) {
        x += int(std::lround(float(m_moveOffset.x) * m_scaleFactor));
        y += int(std::lround(float(m_moveOffset.y) * m_scaleFactor));
    }

    // The destination's aspect ratio, inside the visible area. A destination without area shows it all.
    int64_t width = visibleWidth, height = visibleHeight;
    if (destSize.width() > 0 && destSize.height() > 0) {
        // Full height is tried first. A visible area of 480x352 shown in 800x600 gives 469x352;
        // shown in 1000x500 it would need a width of 704, so the width stays 480 and the height
        // becomes 240.
        width = int64_t(visibleHeight) * destSize.width() / destSize.height();
        if (width > visibleWidth) {
            width = visibleWidth;
            height = int64_t(visibleWidth) * destSize.height() / destSize.width();
        } else {
            height = visibleHeight;
        }
    }
    // Centres the cut: a height of 240 out of 352 moves the top down by 56 pixels.
    x += int((visibleWidth - width) / 2);
    y += int((visibleHeight - height) / 2);
    return Rect(x, y, int(width), int(height));
}

Position MapView::getPosition(const Point& point, const Size& destSize) const
{
    const Position camera = getCameraPosition();
    if (!isUsableCamera(camera) || m_tileSize <= 0 || destSize.width() <= 0 || destSize.height() <= 0)
        return {};
    const Rect source = computeSourceRect(destSize);
    const float tile = float(m_tileSize);
    // Runs the drawing backwards: destination pixel to frame pixel to cell to square. With
    // 32-pixel tiles, a source 469 wide starting at 37 and a destination 800 wide, x = 400 becomes
    // 234, then 271 in the frame, which is cell 8.
    const int framePixelX = int(float(source.width()) / float(destSize.width()) * float(point.x));
    const int framePixelY = int(float(source.height()) / float(destSize.height()) * float(point.y));
    const int tileX = int(float(framePixelX + source.left()) / tile);
    const int tileY = int(float(framePixelY + source.top()) / tile);
    // For an even draw dimension this is the cell minus the camera's cell: 8 + 2 + 8 - 18 = 0, the
    // camera's own column.
    const int dx = m_visibleCenterOffset.x + 2 + tileX - m_drawDimension.width();
    const int dy = m_visibleCenterOffset.y + 2 + tileY - m_drawDimension.height();
    if (camera.x + dx < 0 && camera.y + dy < 0)
        return {};
    const Position position(uint16_t(camera.x + dx), uint16_t(camera.y + dy), camera.z);
    return position.isValid() ? position : Position();
}

// Lights and look ------------------------------------------------------------------------------------

void MapView::setDrawLights(bool enable)
{
    if (enable == m_drawLights)
        return;
    if (enable) {
        m_lightView = std::make_shared<LightView>();
        // A new light view starts with its default equation, so the remembered choice has to be
        // handed over.
        m_lightView->setBlendEquation(m_lightBlendEquation);
    } else {
        m_lightView.reset();
    }
    m_drawLights = enable;
}

void MapView::setAddLightMethod(bool add)
{
    m_lightBlendEquation = add ? Painter::BlendEquation_Add : Painter::BlendEquation_Max;
    if (m_lightView)
        m_lightView->setBlendEquation(m_lightBlendEquation);
}

void MapView::setMinimumAmbientLight(float intensity)
{
    // NaN fails both comparisons and becomes 0.
    m_minimumAmbientLight = intensity > 0.0f ? std::min(intensity, 1.0f) : 0.0f;
}

void MapView::setAntiAliasing(bool enable)
{
    m_frameBuffer->setSmooth(enable);
    // A texture that already exists is switched as well; there is none while the frame buffer has
    // never been sized.
    if (const TexturePtr& texture = m_frameBuffer->getTexture())
        texture->setSmooth(enable);
}

void MapView::setTooltipTexture(const std::string& fileName)
{
    m_tooltipTexture = g_textures.getTexture(fileName);
}

void MapView::setEffectDrawStatus(int source, bool drawn)
{
    // Tested before the cast, which would turn -1 into a huge index.
    if (source >= 0 && source < kEffectSources)
        m_effectSettings.drawn[size_t(source)] = drawn;
}

void MapView::setEffectDrawOpacity(int source, float opacity)
{
    if (source >= 0 && source < kEffectSources)
        m_effectSettings.opacity[size_t(source)] = opacity;
}

bool MapView::isDrawingEffectSource(int source) const
{
    // An unknown source counts as not drawn.
    return source >= 0 && source < kEffectSources && m_effectSettings.drawn[size_t(source)];
}

void MapView::setAnimated(bool animated)
{
    m_animated = animated;
    // Requested even when the value stays the same, so each call costs a full scan at the next
    // update.
    requestVisibleTilesCacheUpdate();
}

void MapView::setDrawHigherFloors(bool enable)
{
    m_drawHigherFloors = enable;
    requestVisibleTilesCacheUpdate();
}
