#pragma once

#include "client/world/Declarations.h"

#include "framework/util/point.h"
#include "framework/util/rect.h"

class MapViewSink;

namespace creaturedraw {

/// Names the map view that draws the creatures while it lives: their attached effects then follow that
/// view's effect switch. Drawn elsewhere (tile and creature widgets), they follow the map's view.
class DrawingView
{
public:
    explicit DrawingView(const MapViewSink& view);
    ~DrawingView();
    DrawingView(const DrawingView&) = delete;
    DrawingView& operator=(const DrawingView&) = delete;

private:
    const MapViewSink* m_previous;
};

/// A creature on the map or in a tile widget: its coloured squares (when animated), the outfit with
/// its companion, mount, wings and tinted parts, the highlight of a marked creature, the effects
/// attached to it and its light. `dest` is the top-left corner of the creature's square; animated,
/// the creature is drawn at its walking offset from there. The creature's frame group follows what
/// it does; nothing else of it changes, but expired attached effects leave their slots.
void draw(Creature& creature, const Point& dest, float scale, bool animate, LightView* lightView);

/// The creature's picture fitted into `destRect` (creature widgets): scaled by its exact size, or
/// by at least 48 pixels unless `exactSizeOnly`, which draws nothing for a creature of no size. A
/// translucent painter or a rectangle that is not square goes through the temporary frame buffer.
void drawOutfit(Creature& creature, const Rect& destRect, bool exactSizeOnly, bool animate);

} // namespace creaturedraw
