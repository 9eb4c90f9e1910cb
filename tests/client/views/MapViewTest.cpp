#include "MapViewFixture.h"

#include "framework/graphics/FrameBuffer.h"
#include "framework/graphics/GlFixture.h"

#include <climits>

TEST_F(MapViewTest, ANewViewShowsFifteenByElevenSquaresAtFullTileSize)
{
    EXPECT_EQ(view->getVisibleDimension(), Size(15, 11));
    EXPECT_EQ(view->getDrawDimension(), Size(18, 14));
    EXPECT_EQ(view->getOptimizedSize(), Size(704, 576)) << "from the map's awareness 8, 11, 9, 10";
    EXPECT_EQ(view->getTileSize(), 32);
    EXPECT_FLOAT_EQ(view->getScaleFactor(), 1.0f);
    EXPECT_EQ(view->getVirtualCenterOffset(), Point(8, 6));
    EXPECT_EQ(view->getVisibleCenterOffset(), Point(8, 6));
    EXPECT_EQ(view->getFrameBuffer()->getSize(), Size(576, 448));
    EXPECT_FALSE(view->getCameraPosition().isValid());

    // The view ranges: the map's first two awareness values, one more square along a walk's axes.
    const MapView::ViewRange still = view->getViewRange(Qvc::InvalidDirection);
    EXPECT_EQ(std::make_tuple(still.top, still.right, still.bottom, still.left), std::make_tuple(8, 11, 8, 11));
    const MapView::ViewRange north = view->getViewRange(Qvc::North);
    EXPECT_EQ(std::make_tuple(north.top, north.right, north.bottom, north.left), std::make_tuple(9, 11, 9, 11));
    const MapView::ViewRange west = view->getViewRange(Qvc::West);
    EXPECT_EQ(std::make_tuple(west.top, west.right, west.bottom, west.left), std::make_tuple(8, 12, 8, 12));
    const MapView::ViewRange diagonal = view->getViewRange(Qvc::SouthWest);
    EXPECT_EQ(std::make_tuple(diagonal.top, diagonal.right, diagonal.bottom, diagonal.left),
              std::make_tuple(9, 12, 9, 12));
}

TEST_F(MapViewTest, TheTileSizeGrowsUntilTheVisibleAreaExceedsTheDestinationOrTheTextureLimit)
{
    struct Case
    {
        Size destination;
        int textureLimit;
        int tileSize;
    };
    const Case cases[] = {
        {{100, 100}, 4096, 16}, // 120 x 88 at 8 is wider, not taller; 240 x 176 at 16 exceeds both
        {{10, 10}, 4096, 1},    // already larger both ways at 1
        {{704, 576}, 4096, 32},  {{5000, 5000}, 4096, 32}, // never larger than 32
        {{5000, 5000}, 300, 16},                           // 18 x 32 = 576 does not fit, 18 x 16 = 288 does
        {{5000, 5000}, 18, 1},
    };
    for (const Case& c : cases) {
        g_graphics.setMaxTextureSize(c.textureLimit);
        view->setOptimizedSize(c.destination);
        EXPECT_EQ(view->getTileSize(), c.tileSize) << c.destination.width() << " limit " << c.textureLimit;
        EXPECT_EQ(view->getFrameBuffer()->getSize(), Size(18, 14) * c.tileSize);
        EXPECT_FLOAT_EQ(view->getScaleFactor(), float(c.tileSize) / 32);
    }

    // Not even one pixel per square fits: nothing changes.
    g_graphics.setMaxTextureSize(17);
    view->setOptimizedSize({100, 100});
    EXPECT_EQ(errors(), std::vector<std::string>{"reached max zoom out"});
    EXPECT_EQ(view->getTileSize(), 1);
    EXPECT_EQ(view->getOptimizedSize(), Size(5000, 5000));
}

TEST_F(MapViewTest, AVisibleDimensionNeedsOddSidesOfAtLeastThreeAndIsLimitedToWhatTheFrameCanHold)
{
    view->setVisibleDimension({15, 10});
    view->setVisibleDimension({-3, 5}); // a negative side is never odd
    view->setVisibleDimension({1, 1});
    view->setVisibleDimension({15, 11}); // the current one: nothing, not even a message
    EXPECT_EQ(errors(), (std::vector<std::string>{"visible dimension must be odd", "visible dimension must be odd",
                                                  "reach max zoom in"}));
    EXPECT_EQ(view->getVisibleDimension(), Size(15, 11));

    view->setVisibleDimension({7, 5});
    EXPECT_EQ(view->getVisibleDimension(), Size(7, 5));
    EXPECT_EQ(view->getDrawDimension(), Size(10, 8));
    EXPECT_EQ(view->getVirtualCenterOffset(), Point(4, 3));

    // A script's zoom can ask for any size: the frame buffer never follows it past the limit.
    view->setVisibleDimension({INT_MAX, 3001});
    EXPECT_EQ(view->getVisibleDimension(), Size(MapView::kMaxVisibleSide, MapView::kMaxVisibleSide));
    EXPECT_EQ(view->getTileSize(), 1);
    EXPECT_EQ(view->getFrameBuffer()->getSize(), Size(1026, 1026));
}

TEST_F(MapViewTest, MovingByPixelsCarriesWholeSquaresIntoTheCameraAndKeepsTheRest)
{
    view->setCameraPosition({100, 100, 7});
    view->updateVisibleTiles();

    view->movePixels(40, -70);
    EXPECT_EQ(view->getCameraPosition(), Position(101, 98, 7));
    EXPECT_EQ(view->getMoveOffset(), Point(8, -6));
    EXPECT_TRUE(view->mustUpdateVisibleTiles());

    view->updateVisibleTiles();
    view->movePixels(-8, 6); // back to a zero offset without carrying
    EXPECT_EQ(view->getMoveOffset(), Point(0, 0));
    EXPECT_EQ(view->getCameraPosition(), Position(101, 98, 7));
    EXPECT_FALSE(view->mustUpdateVisibleTiles());

    view->movePixels(-33, 0); // the rest keeps the sign of the offset
    EXPECT_EQ(view->getMoveOffset(), Point(-1, 0));
    EXPECT_EQ(view->getCameraPosition(), Position(100, 98, 7));

    // Extreme values neither overflow the offset nor the camera.
    view->movePixels(INT_MAX, INT_MIN);
    view->movePixels(INT_MAX, INT_MIN);
    EXPECT_GT(view->getMoveOffset().x, -32);
    EXPECT_LT(view->getMoveOffset().x, 32);
    EXPECT_GT(view->getCameraPosition().x, 100);
    EXPECT_LT(view->getCameraPosition().y, 98);
}

TEST_F(MapViewTest, TheSourceRectKeepsTheDestinationsAspectInsideTheVisibleArea)
{
    struct Case
    {
        Size destination;
        Rect source;
    };
    // The visible area is 480 x 352 from (32, 32).
    const Case cases[] = {
        {{300, 100}, Rect(32, 128, 480, 160)}, // wider: full width, centred vertically
        {{100, 300}, Rect(213, 32, 117, 352)}, // taller: full height, centred horizontally
        {{480, 352}, Rect(32, 32, 480, 352)},  {{0, 100}, Rect(32, 32, 480, 352)}, // no area: everything
        {{-5, -5}, Rect(32, 32, 480, 352)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view->computeSourceRect(c.destination), c.source) << c.destination.width();

    // The own camera's pixel offset shifts it, scaled to the tile size.
    view->setCameraPosition({100, 100, 7});
    view->movePixels(10, -4);
    EXPECT_EQ(view->computeSourceRect({480, 352}), Rect(42, 28, 480, 352));
    view->setOptimizedSize({200, 150}); // tile size 16
    ASSERT_EQ(view->getTileSize(), 16);
    EXPECT_EQ(view->computeSourceRect({240, 176}), Rect(21, 14, 240, 176));
}

TEST_F(MapViewTest, APointOfTheDestinationMapsToTheSquareUnderIt)
{
    EXPECT_FALSE(view->getPosition({240, 176}, {480, 352}).isValid()) << "no camera yet";

    view->setCameraPosition({100, 100, 7});
    struct Case
    {
        Point point;
        Size destination;
        Position position;
    };
    const Case cases[] = {
        {{240, 176}, {480, 352}, {100, 100, 7}},                                    // the centre is the camera
        {{0, 0}, {480, 352}, {93, 95, 7}},                                          // the top-left visible square
        {{479, 351}, {480, 352}, {107, 105, 7}}, {{0, 0}, {960, 704}, {93, 95, 7}}, // a destination twice the size
        {{959, 703}, {960, 704}, {107, 105, 7}}, {{31, 31}, {480, 352}, {93, 95, 7}},
        {{32, 32}, {480, 352}, {94, 96, 7}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view->getPosition(c.point, c.destination), c.position) << c.point.x << "," << c.point.y;

    EXPECT_FALSE(view->getPosition({10, 10}, {0, 352}).isValid()) << "a destination without area";

    // Near the corner of the world: left of and above square 0 is nothing.
    view->setCameraPosition({3, 2, 7});
    EXPECT_FALSE(view->getPosition({0, 0}, {480, 352}).isValid());
}

TEST_F(MapViewTest, TheCameraFollowsACreatureAndStaysWhereItWasLastWhenItLeavesTheMap)
{
    view->setCameraPosition({50, 50, 7});
    auto creature = std::make_shared<Creature>();
    creature->setId(1);
    g_map.addThing(item(ids::Ground), {100, 100, 7});
    g_map.addThing(item(ids::Ground), {101, 100, 7});
    g_map.addThing(creature, {100, 100, 7});

    view->followCreature(creature);
    EXPECT_TRUE(view->mustUpdateVisibleTiles());
    EXPECT_EQ(view->getFollowingCreature(), creature);
    EXPECT_EQ(view->getCameraPosition(), Position(100, 100, 7));
    g_map.addThing(creature, {101, 100, 7});
    EXPECT_EQ(view->getCameraPosition(), Position(101, 100, 7));

    // The creature leaves the view: the map takes it off and its position becomes invalid.
    g_map.removeThing(creature);
    g_dispatcher.poll();
    ASSERT_FALSE(creature->getPosition().isValid());
    EXPECT_EQ(view->getCameraPosition(), Position(101, 100, 7));
    view->updateVisibleTiles();
    EXPECT_EQ(view->getVisibleTiles(7).size(), 2u) << "the cache is still built around the last square";
    EXPECT_TRUE(view->getPosition({240, 176}, {480, 352}).isValid());
    EXPECT_EQ(view->computeFirstVisibleFloor(), 0);

    // A view that never saw the creature on the map keeps its own camera.
    view->followCreature(std::make_shared<Creature>());
    EXPECT_EQ(view->getCameraPosition(), Position(50, 50, 7));

    // Following nothing, or following turned off, is the own camera.
    view->followCreature(nullptr);
    EXPECT_EQ(view->getCameraPosition(), Position(50, 50, 7));
    view->followCreature(creature);
    view->setCameraPosition({60, 60, 7});
    EXPECT_EQ(view->getCameraPosition(), Position(60, 60, 7));
    EXPECT_EQ(view->getFollowingCreature(), creature);
}

TEST_F(MapViewTest, AViewWhoseFrameFitsNowhereStaysHarmless)
{
    g_graphics.setMaxTextureSize(10);
    auto small = std::make_shared<MapView>();
    EXPECT_EQ(errors(), std::vector<std::string>{"reached max zoom out"});
    EXPECT_EQ(small->getTileSize(), 0);
    EXPECT_EQ(small->getFrameBuffer()->getTexture(), nullptr);

    small->setCameraPosition({100, 100, 7});
    EXPECT_FALSE(small->getPosition({10, 10}, {480, 352}).isValid());
    small->setDrawLights(true);
    g_painter->clear(Color::red);
    small->drawToScreen(Rect(0, 0, 480, 352));
    Painter::flushBatch();
    gl().finish();
    EXPECT_TRUE(near(gl().pixel(10, 10), {255, 0, 0, 255})) << "nothing drawn, least of all its floors";
}
