#include "client/views/UIMap.h"

#include "client/world/Map.h"
#include "client/world/Tile.h"

#include "framework/graphics/Painter.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIStyleKeys.h"
#include "framework/ui/UIStyleValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

/// Makes a count of squares odd, as the map view wants it, by adding one to an even count.
int makeOdd(int64_t value)
{
    value = std::clamp<int64_t>(value, std::numeric_limits<int>::min() + 1, std::numeric_limits<int>::max() - 1);
    return int(value % 2 == 0 ? value + 1 : value);
}

/// trunc(zoom x ratio), within what an int holds.
int64_t scaledZoom(int zoom, float ratio)
{
    const double value = double(zoom) * double(ratio);
    if (!std::isfinite(value))
        return 0;
    return int64_t(std::clamp(value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

/// Moves a position `floors` floors down (up when negative) along the line of sight, one square up
/// and left per floor down; false, unchanged, when that leaves the map.
bool moveAlongSight(Position& position, int floors)
{
    const int64_t x = int64_t(position.x) - floors;
    const int64_t y = int64_t(position.y) - floors;
    const int z = position.z + floors;
    if (x < 0 || x > 65535 || y < 0 || y > 65535 || z < 0 || z > 15)
        return false;
    position = Position(int32_t(x), int32_t(y), int16_t(z));
    return true;
}

bool isStyleKey(std::string_view tag, std::string_view key, std::string_view alias)
{
    return tag == key || tag == alias;
}

} // namespace

UIMap::UIMap() : m_mapView(std::make_shared<MapView>())
{
    setDraggable(true);
    m_zoom = m_mapView->getVisibleDimension().height();
    m_aspectRatio = float(m_mapView->getVisibleDimension().width()) / float(m_mapView->getVisibleDimension().height());
    g_map.setMapView(m_mapView);
    g_ui.addMapWidget(this);
}

UIMap::~UIMap()
{
    g_ui.removeMapWidget(this);
}

void UIMap::drawSelf(Fw::DrawPane drawPane)
{
    // A script may call it before graphics start or after they end.
    if (!g_painter)
        return;
    UIWidget::drawSelf(drawPane);
    const bool unscaled = g_ui.getScale() == 1.0f;
    if (drawPane & Fw::ForegroundPane) {
        g_painter->setColor(Color::black);
        g_painter->drawBoundingRect(Rect(m_mapRect.topLeft() - Point(1, 1), m_mapRect.bottomRight() + Point(1, 1)), 1);
        // The widget layer is drawn over the map pane: it must leave the map rectangle transparent.
        if (drawPane != Fw::BothPanes || !unscaled) {
            Painter::flushBatch();
            const Painter::CompositionMode mode = g_painter->getCompositionMode();
            g_painter->setCompositionMode(Painter::CompositionMode_Replace);
            g_painter->setColor(Color::alpha);
            g_painter->drawFilledRect(m_mapRect);
            Painter::flushBatch();
            g_painter->setCompositionMode(mode);
        }
    }
    // A widget too small for a map rectangle shows no map.
    if ((drawPane & Fw::BackgroundPane) && unscaled && m_mapRect.isValid()) {
        g_painter->setColor(Color::white);
        m_mapView->drawToScreen(m_mapRect);
    }
}

void UIMap::drawMapPane(Fw::DrawPane drawPane)
{
    if ((drawPane & Fw::BackgroundPane) && m_mapRect.isValid())
        m_mapView->draw();
}

void UIMap::drawMapPaneScaled()
{
    const float scale = g_ui.getScale();
    if (scale == 1.0f || !m_mapRect.isValid())
        return;
    const int left = int(float(m_mapRect.left()) * scale);
    const int top = int(float(m_mapRect.top()) * scale);
    g_painter->setColor(Color::white);
    m_mapView->drawToScreen(
        Rect(left, top, int(float(m_mapRect.width()) * scale), int(float(m_mapRect.height()) * scale)));
}

bool UIMap::setZoom(int zoom)
{
    m_zoom = std::clamp(zoom, std::min(m_maxZoomIn, m_maxZoomOut), m_maxZoomOut);
    updateVisibleDimension();
    return false;
}

bool UIMap::zoomIn()
{
    const int step = int64_t(m_zoom) - 2 >= m_maxZoomIn ? 2 : 1;
    if (int64_t(m_zoom) - step < m_maxZoomIn)
        return false;
    m_zoom -= step;
    updateVisibleDimension();
    return true;
}

bool UIMap::zoomOut()
{
    const int step = int64_t(m_zoom) + 2 <= m_maxZoomOut ? 2 : 1;
    if (int64_t(m_zoom) + step > m_maxZoomOut)
        return false;
    m_zoom += step;
    updateVisibleDimension();
    return true;
}

void UIMap::setVisibleDimension(const Size& visibleDimension)
{
    m_mapView->setVisibleDimension(visibleDimension);
    // A side of no squares has no ratio; the last one stays.
    if (visibleDimension.width() > 0 && visibleDimension.height() > 0)
        m_aspectRatio = float(visibleDimension.width()) / float(visibleDimension.height());
    if (m_keepAspectRatio)
        updateMapSize();
}

void UIMap::setKeepAspectRatio(bool enable)
{
    m_keepAspectRatio = enable;
    if (enable) {
        const Size& visible = m_mapView->getVisibleDimension();
        m_aspectRatio = float(visible.width()) / float(visible.height());
    }
    updateMapSize();
}

void UIMap::setLimitVisibleRange(bool enable)
{
    m_limitVisibleRange = enable;
    updateVisibleDimension();
}

Position UIMap::getPosition(const Point& mousePos) const
{
    if (!m_mapRect.contains(mousePos))
        return {};
    return m_mapView->getPosition(mousePos - m_mapRect.topLeft(), m_mapRect.size());
}

TilePtr UIMap::getTile(const Point& mousePos) const
{
    Position position = getPosition(mousePos);
    if (!position.isValid())
        return nullptr;
    // Up to the highest floor drawn, then down along the line of sight, one square up-left per floor.
    const int first = m_mapView->getCachedFirstVisibleFloor();
    const int last = m_mapView->getCachedLastVisibleFloor();
    if (!moveAlongSight(position, first - position.z))
        return nullptr;
    while (position.z <= last) {
        const TilePtr tile = g_map.getTile(position);
        if (tile && tile->isClickable())
            return tile;
        // The square below along the line of sight; off the map the search ends.
        if (!moveAlongSight(position, 1))
            break;
    }
    return nullptr;
}

void UIMap::onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    static const std::string drawLightsAlias = styleAliasOf("draw-lights");
    static const std::string animatedAlias = styleAliasOf("animated");
    forEachStyleChild(*styleNode, [&](const QvMLNodePtr& node) {
        if (isStyleKey(node->tag(), "draw-lights", drawLightsAlias))
            m_mapView->setDrawLights(node->value<bool>());
        else if (isStyleKey(node->tag(), "animated", animatedAlias))
            m_mapView->setAnimated(node->value<bool>());
    });
}

void UIMap::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    UIWidget::onGeometryChange(oldRect, newRect);
    updateMapSize();
}

void UIMap::updateVisibleDimension()
{
    float ratio = m_aspectRatio;
    if (!m_limitVisibleRange && !m_keepAspectRatio && m_mapRect.isValid())
        ratio = float(m_mapRect.width()) / float(m_mapRect.height());
    const int width = makeOdd(scaledZoom(m_zoom, ratio));
    const int height = makeOdd(m_zoom);
    m_mapView->setVisibleDimension(Size(width, height));
    if (m_keepAspectRatio)
        updateMapSize();
}

void UIMap::updateMapSize()
{
    const Rect padding = getPaddingRect();
    // One pixel of room on each side for the frame.
    int64_t width = int64_t(padding.width()) - 2;
    int64_t height = int64_t(padding.height()) - 2;
    if (m_keepAspectRatio) {
        const int64_t columns = scaledZoom(m_zoom, m_aspectRatio);
        if (columns != 0 && m_zoom != 0) {
            const int64_t fitted = height * columns / m_zoom;
            if (fitted > width)
                height = m_zoom * width / columns;
            else
                width = fitted;
        }
    }
    const int left = int((int64_t(padding.left()) + padding.right()) / 2 - (width - 1) / 2);
    const int top = int((int64_t(padding.top()) + padding.bottom()) / 2 - (height - 1) / 2);
    m_mapRect = Rect(Point(left, top), Point(int(left + width - 1), int(top + height - 1)));
    m_mapView->setOptimizedSize(Size(int(width), int(height)));
    if (!m_keepAspectRatio)
        updateVisibleDimension();
}
