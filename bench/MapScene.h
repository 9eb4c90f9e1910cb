#pragma once

#include "client/app/FontTextMetrics.h"
#include "client/app/GraphicsWorldPainter.h"
#include "client/common/Position.h"
#include "client/views/MapView.h"

#include "support/TempDir.h"

#include <array>
#include <cstdint>

/// The full default map view of the map benchmarks: 15 x 11 squares shown, 18 x 14 drawn, 8 floors
/// described the way the server describes them (grounds in patches, borders, items of several kinds:
/// plain, stacked coins, animated fountains, lit torches, trees of 2 x 2 squares, top items), 20
/// creatures with health bars, names and lights, and a dark ambient light. The view follows one of the
/// creatures, which can walk a round of 22 steps; four others can wander in a box that stays in view
/// along the round. Every step arrives as the server sends it: the creature's move, and for the
/// followed creature the squares that come into the map's awareness and its new centre. Its data files
/// and font are written with the test writers into a folder of its own. Needs a current GL context with
/// the graphics initialised; owns the frame clock while it lives.
class MapScene
{
public:
    static constexpr int kWanderers = 4;
    /// Frames per second of the main loop the scene stands for.
    static constexpr int kFramesPerSecond = 60;

    MapScene();
    ~MapScene();
    MapScene(const MapScene&) = delete;
    MapScene& operator=(const MapScene&) = delete;

    /// The clock moves on by a frame and the main loop's due events run (the steps' updates).
    void advance();
    /// One frame of the map, as the map widget shows it: the floors, the blit and what is drawn over it
    /// go through the batcher to the current frame buffer.
    void draw();
    void frame()
    {
        advance();
        draw();
    }

    /// The followed creature's next step of its round, which ends where it began.
    void stepFollowed();
    bool isFollowedWalking() const;
    /// Steps in a round of the followed creature.
    static int roundSteps();
    /// A wanderer's next step inside its box.
    void stepWanderer(int index);
    bool isWandererWalking(int index) const;

    const MapViewPtr& view() const { return m_view; }

    /// Where the map widget shows the view.
    inline static const Rect kDest{0, 0, 480, 352};

private:
    void describeArea();
    /// What the server sends when the map's centre moves one square that way (north, east, south or
    /// west): the squares that come into the map's awareness, then the new centre.
    void describeSlice(Qvc::Direction direction);
    /// The squares from (x, y) on the camera's floor, `width` x `height` of them, on each floor seen from
    /// it, one square further per floor up.
    void describeSquares(int x, int y, int width, int height);
    void describeSquare(const Position& position);
    /// A creature's move, as the server sends it.
    static void move(const CreaturePtr& creature, const Position& to);

    TempDir m_temp;
    GraphicsWorldPainter m_painter;
    FontTextMetrics m_metrics;
    MapViewPtr m_view;
    CreaturePtr m_followed;
    std::array<CreaturePtr, kWanderers> m_wanderers;
    size_t m_nextStep = 0;
    uint32_t m_random = 12345;
    int64_t m_now = 1'000'000;
};
