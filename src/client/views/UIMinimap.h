#pragma once

#include "client/common/Position.h"
#include "client/views/UIMapAnchorLayout.h"

#include "framework/ui/UIWidget.h"

/// Shows the minimap (`g_minimap`) around a camera square at a zoom of 2^zoom pixels per square, and
/// pins children to map squares through the `UIMapAnchorLayout` it gives itself when it has no
/// layout. Zoom and camera changes move the pinned children before their events reach scripts.
class UIMinimap : public UIWidget
{
public:
    /// The scale is 2^zoom with the exponent held within these bounds: scripts may set any zoom limits,
    /// and beyond them the minimap's pixel arithmetic over the map's 65536 squares would leave `int`.
    static constexpr int kMinScaleExponent = -14;
    static constexpr int kMaxScaleExponent = 14;

    UIMinimap();

    void drawSelf(Fw::DrawPane drawPane) override;
    void addChild(const UIWidgetPtr& child) override;

    /// True without a change for the current zoom; false outside the limits; else the zoom and scale
    /// change, the layout is updated and "onZoomChange" raised.
    bool setZoom(int zoom);
    bool zoomIn();
    bool zoomOut();
    /// The minimum zoom, stored as given (the name is the scripts').
    void setMixZoom(int minZoom) { m_minZoom = minZoom; }
    void setMaxZoom(int maxZoom) { m_maxZoom = maxZoom; }
    /// Moves the camera, updates the layout and raises "onCameraPositionChange", also for the same square.
    void setCameraPosition(const Position& position);
    /// One floor up (z - 1) or down (z + 1) when that floor is 0 to 15; false, unchanged, otherwise.
    bool floorUp();
    bool floorDown();

    // Conversions through the padding rect, the camera and the scale.
    Point getTilePoint(const Position& position) const;
    Position getTilePosition(const Point& point) const;
    Rect getTileRect(const Position& position) const;

    // Children pinned to squares; refused, logged, while the minimap has a layout of another kind.
    void anchorPosition(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, const Position& position,
                        Fw::AnchorEdge hookedEdge);
    void fillPosition(const UIWidgetPtr& anchoredWidget, const Position& position);
    void centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& position);

    const Position& getCameraPosition() const { return m_cameraPosition; }
    int getZoom() const { return m_zoom; }
    float getScale() const { return m_scale; }
    int getMinZoom() const { return m_minZoom; }
    int getMaxZoom() const { return m_maxZoom; }

protected:
    void onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode) override;
    virtual void onZoomChange(int zoom, int oldZoom);
    virtual void onCameraPositionChange(const Position& position, const Position& oldPosition);

private:
    /// Gives the minimap a map anchor layout when it has no layout.
    void ensureMapAnchorLayout();
    /// The minimap's map anchor layout; null, logged as a refusal of `operation`, when its layout is
    /// of another kind.
    UIMapAnchorLayoutPtr mapAnchorLayout(const char* operation);
    /// Stores a zoom within the limits and tells the layout and the scripts.
    void changeZoom(int zoom);
    void updateOwnLayout();

    Position m_cameraPosition;
    float m_scale = 1.0f;
    int m_zoom = 0;
    int m_minZoom = -5;
    int m_maxZoom = 5;
};

using UIMinimapPtr = std::shared_ptr<UIMinimap>;
