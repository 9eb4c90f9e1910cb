#pragma once

#include "client/views/MapView.h"

#include "framework/ui/UIWidget.h"

#include <cstddef>

/// The widget that shows the game map: it owns a map view, asks for a number of rows of squares (the
/// zoom), places the map rectangle inside its padding keeping the squares' aspect ratio, draws the map
/// in the background pane and leaves a transparent hole for it in the widget layer, and turns screen
/// points into map positions and tiles. Most of its script methods forward to the map view.
class UIMap : public UIWidget
{
public:
    UIMap();
    ~UIMap() override;

    void drawSelf(Fw::DrawPane drawPane) override;
    void drawMapPane(Fw::DrawPane drawPane) override;
    void drawMapPaneScaled() override;

    // Zoom, in rows of squares.
    /// Limited to the zoom limits; answers false whatever happens, as scripts expect.
    bool setZoom(int zoom);
    bool zoomIn();
    bool zoomOut();
    int getZoom() const { return m_zoom; }
    void setMaxZoomIn(int zoom) { m_maxZoomIn = zoom; }
    void setMaxZoomOut(int zoom) { m_maxZoomOut = zoom; }
    int getMaxZoomIn() const { return m_maxZoomIn; }
    int getMaxZoomOut() const { return m_maxZoomOut; }

    void setVisibleDimension(const Size& visibleDimension);
    void setKeepAspectRatio(bool enable);
    bool isKeepAspectRatioEnabled() const { return m_keepAspectRatio; }
    void setLimitVisibleRange(bool enable);
    bool isLimitVisibleRangeEnabled() const { return m_limitVisibleRange; }
    const Rect& getMapRect() const { return m_mapRect; }
    float getAspectRatio() const { return m_aspectRatio; }

    /// The square under a point of the window; invalid outside the map rectangle.
    Position getPosition(const Point& mousePos) const;
    /// The first clickable tile under a point of the window, from the highest drawn floor down along
    /// the line of sight; null when there is none.
    TilePtr getTile(const Point& mousePos) const;

    // Forwarded to the map view.
    void followCreature(const CreaturePtr& creature) { m_mapView->followCreature(creature); }
    void setCameraPosition(const Position& position) { m_mapView->setCameraPosition(position); }
    Position getCameraPosition() const { return m_mapView->getCameraPosition(); }
    CreaturePtr getFollowingCreature() const { return m_mapView->getFollowingCreature(); }
    void movePixels(int x, int y) { m_mapView->movePixels(x, y); }
    void lockVisibleFloor(int floor) { m_mapView->lockVisibleFloor(floor); }
    void unlockVisibleFloor() { m_mapView->unlockVisibleFloor(); }
    Size getVisibleDimension() const { return m_mapView->getVisibleDimension(); }
    Size getOptimizedSize() const { return m_mapView->getOptimizedSize(); }
    void setDrawLights(bool enable) { m_mapView->setDrawLights(enable); }
    bool isDrawingLights() const { return m_mapView->isDrawingLights(); }
    void setAddLightMethod(bool add) { m_mapView->setAddLightMethod(add); }
    void setMapShader(const PainterShaderProgramPtr& shader) { m_mapView->setMapShader(shader); }
    PainterShaderProgramPtr getMapShader() const { return m_mapView->getMapShader(); }
    void setTooltipTexture(const std::string& fileName) { m_mapView->setTooltipTexture(fileName); }
    /// A texture has no form in scripts: they read one nil.
    std::nullptr_t readTooltipTexture() const { return nullptr; }
    void setAntiAliasing(bool enable) { m_mapView->setAntiAliasing(enable); }
    void setMinimumAmbientLight(float intensity) { m_mapView->setMinimumAmbientLight(intensity); }
    float getMinimumAmbientLight() const { return m_mapView->getMinimumAmbientLight(); }
    void setEffectDrawStatus(int source, bool drawn) { m_mapView->setEffectDrawStatus(source, drawn); }
    void setEffectDrawOpacity(int source, float opacity) { m_mapView->setEffectDrawOpacity(source, opacity); }
    void setDrawNames(bool enable) { m_mapView->setDrawNames(enable); }
    bool isDrawingNames() const { return m_mapView->isDrawingNames(); }
    void setDrawHealthBars(bool enable) { m_mapView->setDrawHealthBars(enable); }
    bool isDrawingHealthBars() const { return m_mapView->isDrawingHealthBars(); }
    void setDrawManaBar(bool enable) { m_mapView->setDrawManaBar(enable); }
    bool isDrawingManaBar() const { return m_mapView->isDrawingManaBar(); }
    void setDrawManaBarOthers(bool enable) { m_mapView->setDrawManaBarOthers(enable); }
    bool isDrawingManaBarOthers() const { return m_mapView->isDrawingManaBarOthers(); }
    void setDrawArcs(bool enable) { m_mapView->setDrawArcs(enable); }
    bool isDrawingArcs() const { return m_mapView->isDrawingArcs(); }
    void setDrawTilePings(bool enable) { m_mapView->setDrawTilePings(enable); }
    bool isDrawingTilePings() const { return m_mapView->isDrawingTilePings(); }
    void setDrawEffects(bool enable) { m_mapView->setDrawEffects(enable); }
    bool isDrawingEffects() const { return m_mapView->isDrawingEffects(); }
    void setDrawMissiles(bool enable) { m_mapView->setDrawMissiles(enable); }
    bool isDrawingMissiles() const { return m_mapView->isDrawingMissiles(); }
    void setDrawStaticTexts(bool enable) { m_mapView->setDrawStaticTexts(enable); }
    bool isDrawingStaticTexts() const { return m_mapView->isDrawingStaticTexts(); }
    void setDrawAnimatedTexts(bool enable) { m_mapView->setDrawAnimatedTexts(enable); }
    bool isDrawingAnimatedTexts() const { return m_mapView->isDrawingAnimatedTexts(); }
    void setDrawHigherFloors(bool enable) { m_mapView->setDrawHigherFloors(enable); }
    bool isDrawingHigherFloors() const { return m_mapView->isDrawingHigherFloors(); }
    void setAnimated(bool animated) { m_mapView->setAnimated(animated); }
    bool isAnimating() const { return m_mapView->isAnimating(); }

    const MapViewPtr& getMapView() const { return m_mapView; }

protected:
    void onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode) override;
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override;

private:
    /// Asks the map view for the squares the zoom and the aspect ratio give.
    void updateVisibleDimension();
    /// Fits the map rectangle into the padding rectangle and tells the map view its size.
    void updateMapSize();

    /// Rows of squares wanted.
    int m_zoom;
    MapViewPtr m_mapView;
    /// Where the map is shown, inside the padding rectangle.
    Rect m_mapRect{Point(0, 0), Point(0, 0)};
    /// Width over height, in squares.
    float m_aspectRatio;
    bool m_keepAspectRatio = true;
    bool m_limitVisibleRange = false;
    int m_maxZoomIn = 3;
    int m_maxZoomOut = 513;
};

using UIMapPtr = std::shared_ptr<UIMap>;
