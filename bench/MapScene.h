#pragma once

#include "client/app/FontTextMetrics.h"
#include "client/app/GraphicsWorldPainter.h"
#include "client/views/MapView.h"

#include "support/TempDir.h"

#include <cstdint>

/// The full default map view of the map benchmarks: 15 x 11 squares shown, 18 x 14 drawn, 8 floors with
/// a ground, a border and an item on every square, 20 creatures with health bars, names and lights,
/// and a dark ambient light. Its data files and font are written with the test writers into a folder of
/// its own. Needs a current GL context with the graphics initialised; owns the frame clock while it
/// lives.
class MapScene
{
public:
    MapScene();
    ~MapScene();
    MapScene(const MapScene&) = delete;
    MapScene& operator=(const MapScene&) = delete;

    /// One frame of the map, as the map widget shows it: the clock moves on 16 ms, then the floors, the
    /// blit and what is drawn over it go through the batcher to the current frame buffer.
    void frame();

    const MapViewPtr& view() const { return m_view; }

    /// Where the map widget shows the view.
    inline static const Rect kDest{0, 0, 480, 352};

private:
    void fillMap();

    TempDir m_temp;
    GraphicsWorldPainter m_painter;
    FontTextMetrics m_metrics;
    MapViewPtr m_view;
    int64_t m_now = 1'000'000;
};
