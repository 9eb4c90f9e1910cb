/*
 * Draws the minimap around a camera square and keeps pinned children in step with it. Drawing and
 * the point and square conversions share the padding rect, camera and scale, so a converted point
 * matches what is on screen. A zoom or camera change stores the new state, updates the layout,
 * whose position anchors read that state back through getTileRect, then notifies the UI and lastly
 * calls the script event. The map anchor layout is made on demand, and a layout that is already
 * there is kept.
 */
#include "client/views/UIMinimap.h"

#include "client/draw/MinimapDrawing.h"
#include "client/map/Minimap.h"
#include "client/views/GameStyleKey.h"
#include "client/world/WorldLuaValues.h"

#include "framework/core/Logger.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/ui/UILayout.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIStyleValues.h"

#include <algorithm>
#include <climits>
#include <cmath>

UIMinimap::UIMinimap() = default;

void UIMinimap::drawSelf(Fw::DrawPane drawPane)
{
    UIWidget::drawSelf(drawPane);
    // The minimap goes on after the base widget's own drawing, so it lies over it.
    if (drawPane & Fw::ForegroundPane)
        minimapdraw::draw(g_minimap, getPaddingRect(), m_cameraPosition, m_scale, getColor());
}

void UIMinimap::addChild(const UIWidgetPtr& child)
{
    // The layout has to be in place before the base class takes the child in; otherwise the first
    // child would be added while there is none.
    ensureMapAnchorLayout();
    UIWidget::addChild(child);
}

bool UIMinimap::setZoom(int zoom)
{
    ensureMapAnchorLayout();
    if (zoom == m_zoom)
        return true;
    // Both limits are allowed values: with the defaults, 5 is accepted and 6 refused.
    if (zoom < m_minZoom || zoom > m_maxZoom)
        return false;
    changeZoom(zoom);
    return true;
}

bool UIMinimap::zoomIn()
{
    // A zoom one past the range of int is past any limit too.
    return m_zoom != INT_MAX && setZoom(m_zoom + 1);
}

bool UIMinimap::zoomOut()
{
    // Stops before the subtraction would overflow int.
    return m_zoom != INT_MIN && setZoom(m_zoom - 1);
}

void UIMinimap::changeZoom(int zoom)
{
    const int oldZoom = m_zoom;
    m_zoom = zoom;
    // The clamp limits the scale and not the stored zoom: zoom 3 gives 8 pixels per square and -1
    // gives 0.5, while zoom 20 is kept as 20 but drawn at 2^14. The scale must be set before the
    // layout update, because the anchors compute their squares' rectangles from it.
    m_scale = std::ldexp(1.0f, std::clamp(zoom, kMinScaleExponent, kMaxScaleExponent));
    updateOwnLayout();
    g_ui.notifyUiChanged();
    onZoomChange(zoom, oldZoom);
}

void UIMinimap::setCameraPosition(const Position& position)
{
    ensureMapAnchorLayout();
    // A copy, since the field is overwritten before the event needs the old square.
    const Position oldPosition = m_cameraPosition;
    m_cameraPosition = position;
    updateOwnLayout();
    g_ui.notifyUiChanged();
    onCameraPositionChange(position, oldPosition);
}

bool UIMinimap::floorUp()
{
    // Worked out as int, so the range is checked before the value is narrowed to int16_t. From
    // floor 0 this gives -1, which is refused without moving the camera.
    const int z = m_cameraPosition.z - 1;
    if (z < 0 || z >= Minimap::kFloors)
        return false;
    setCameraPosition(Position(m_cameraPosition.x, m_cameraPosition.y, int16_t(z)));
    return true;
}

bool UIMinimap::floorDown()
{
    const int z = m_cameraPosition.z + 1;
    if (z < 0 || z >= Minimap::kFloors)
        return false;
    setCameraPosition(Position(m_cameraPosition.x, m_cameraPosition.y, int16_t(z)));
    return true;
}

Point UIMinimap::getTilePoint(const Position& position) const
{
    return g_minimap.getTilePoint(position, getPaddingRect(), m_cameraPosition, m_scale);
}

Position UIMinimap::getTilePosition(const Point& point) const
{
    return g_minimap.getTilePosition(point, getPaddingRect(), m_cameraPosition, m_scale);
}

Rect UIMinimap::getTileRect(const Position& position) const
{
    return g_minimap.getTileRect(position, getPaddingRect(), m_cameraPosition, m_scale);
}

void UIMinimap::anchorPosition(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, const Position& position,
                               Fw::AnchorEdge hookedEdge)
{
    if (const UIMapAnchorLayoutPtr layout = mapAnchorLayout("anchorPosition"))
        layout->addPositionAnchor(anchoredWidget, anchoredEdge, position, hookedEdge);
}

void UIMinimap::fillPosition(const UIWidgetPtr& anchoredWidget, const Position& position)
{
    if (const UIMapAnchorLayoutPtr layout = mapAnchorLayout("fillPosition"))
        layout->fillPosition(anchoredWidget, position);
}

void UIMinimap::centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& position)
{
    if (const UIMapAnchorLayoutPtr layout = mapAnchorLayout("centerInPosition"))
        layout->centerInPosition(anchoredWidget, position);
}

void UIMinimap::onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    static const GameStyleKey zoomKey("zoom");
    static const GameStyleKey maxZoomKey("max-zoom");
    static const GameStyleKey minZoomKey("min-zoom");
    // Each tag takes effect as it is met, so a zoom is tested against the limits known by then:
    // with the default maximum of 5, a zoom of 7 met before a max-zoom of 8 is ignored.
    forEachStyleChild(*styleNode, [this](const QvMLNodePtr& node) {
        const std::string_view tag = node->tag();
        if (zoomKey.matches(tag)) {
            ensureMapAnchorLayout();
            const int zoom = node->value<int>();
            if (zoom != m_zoom && zoom >= m_minZoom && zoom <= m_maxZoom)
                changeZoom(zoom);
        } else if (maxZoomKey.matches(tag)) {
            // Changing a limit leaves the current zoom alone, even if it now lies outside.
            m_maxZoom = node->value<int>();
        } else if (minZoomKey.matches(tag)) {
            m_minZoom = node->value<int>();
        }
    });
}

void UIMinimap::onZoomChange(int zoom, int oldZoom)
{
    callLuaField<void>("onZoomChange", zoom, oldZoom);
}

void UIMinimap::onCameraPositionChange(const Position& position, const Position& oldPosition)
{
    callLuaField<void>("onCameraPositionChange", position, oldPosition);
}

void UIMinimap::ensureMapAnchorLayout()
{
    if (!getLayout())
        setLayout(std::make_shared<UIMapAnchorLayout>(selfAs<UIWidget>()));
}

UIMapAnchorLayoutPtr UIMinimap::mapAnchorLayout(const char* operation)
{
    ensureMapAnchorLayout();
    // A layout of another kind may have been set earlier, and ensureMapAnchorLayout does not
    // replace it, so the type is checked here and callers must expect null.
    auto layout = std::dynamic_pointer_cast<UIMapAnchorLayout>(getLayout());
    if (!layout)
        g_logger.logTracebackFormatted(Fw::LogWarning,
                                       "[UIMinimap::{} ({})] the minimap's layout is no UIMapAnchorLayout, so "
                                       "nothing is anchored to a position",
                                       operation, getId());
    return layout;
}

void UIMinimap::updateOwnLayout()
{
    if (const UILayoutPtr& layout = getLayout())
        layout->update();
}
