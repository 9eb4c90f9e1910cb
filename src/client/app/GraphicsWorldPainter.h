#pragma once

#include "client/draw/ThingTypeDrawing.h"
#include "client/world/WorldSeams.h"

/// Draws the world's things through the painter: thing types from their phase textures, each
/// through its named game shader when that shader is built (otherwise with the painter's own
/// program), creatures with their outfits, and the outlines and texts of the world with the loaded
/// fonts. The lights of drawn things go to the map view's light view.
class GraphicsWorldPainter : public WorldPainter, public LightSink
{
public:
    void addLightSource(LightView& view, const Point& center, float scale, const Light& light) override;

    void drawThingType(const ThingType& type, const ThingDraw& draw) override;
    bool drawsThingTypesWithPainter() const override { return true; }
    void drawCreature(Creature& creature, const Point& dest, float scaleFactor, bool animate,
                      LightView* lightView) override;
    int getExactSize(const ThingType& type, int layer, int xPattern, int yPattern, int zPattern, int animationPhase,
                     FrameGroupType frameGroup) override;
    void setOpacity(float opacity) override;
    void drawBoundingRect(const Rect& rect, int innerLineWidth, const Color& color) override;
    void drawText(const std::string& text, const std::string& font, const Rect& rect, const Color& color) override;
};
