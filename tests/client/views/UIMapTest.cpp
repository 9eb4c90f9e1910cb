#include "MapViewFixture.h"

#include "client/views/UIMap.h"

#include "framework/graphics/GlFixture.h"
#include "framework/graphics/Painter.h"
#include "framework/markup/QvMLDocument.h"
#include "framework/ui/UIManager.h"

#include <utility>

namespace {

/// The world tests' map on the offscreen context, with the UI manager started and a map widget.
class UIMapTest : public MapViewTest
{
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        g_ui.init();
        map = std::make_shared<UIMap>();
    }

    void TearDown() override
    {
        map->destroy();
        map.reset();
        g_ui.terminate();
        MapViewTest::TearDown();
    }

    /// Places the widget; its map rectangle follows at once.
    void place(const Rect& rect)
    {
        map->setRect(rect);
        g_dispatcher.poll();
    }

    UIMapPtr map;
};

TEST_F(UIMapTest, ANewMapWidgetAsksForElevenRowsAndBecomesTheMapsView)
{
    EXPECT_EQ(map->getZoom(), 11);
    EXPECT_EQ(map->getVisibleDimension(), Size(15, 11));
    EXPECT_TRUE(map->isKeepAspectRatioEnabled());
    EXPECT_FALSE(map->isLimitVisibleRangeEnabled());
    EXPECT_EQ(map->getMaxZoomIn(), 3);
    EXPECT_EQ(map->getMaxZoomOut(), 513);
    EXPECT_EQ(map->getMapRect(), Rect(Point(0, 0), Point(0, 0)));
    EXPECT_TRUE(map->isDraggable());

    // The map tells its newest view about changed squares.
    map->setCameraPosition({100, 100, 7});
    map->getMapView()->draw();
    ASSERT_FALSE(map->getMapView()->mustUpdateVisibleTiles());
    g_map.addThing(item(ids::Ground), {100, 100, 7});
    EXPECT_TRUE(map->getMapView()->mustUpdateVisibleTiles());
}

TEST_F(UIMapTest, StylesSwitchLightsAndAnimation)
{
    map->applyStyle(
        QvMLDocument::parseText("Map\n  draw-lights: true\n  animated: false\n", "/map.qvui")->children().front());
    EXPECT_TRUE(map->isDrawingLights());
    EXPECT_NE(map->getMapView()->getLightView(), nullptr);
    EXPECT_FALSE(map->isAnimating());
    EXPECT_TRUE(map->getMapView()->mustUpdateVisibleTiles());
}

TEST_F(UIMapTest, ZoomStepsByTwoRowsUntilOneFromTheLimit)
{
    struct Case
    {
        int from;
        bool in;
        bool changed;
        int to;
    };
    const Case cases[] = {
        {11, true, true, 9},   {4, true, true, 3},      {3, true, false, 3},
        {11, false, true, 13}, {512, false, true, 513}, {513, false, false, 513},
    };
    for (const Case& c : cases) {
        map->setZoom(c.from);
        EXPECT_EQ(c.in ? map->zoomIn() : map->zoomOut(), c.changed) << c.from;
        EXPECT_EQ(map->getZoom(), c.to) << c.from;
    }

    EXPECT_FALSE(map->setZoom(1000));
    EXPECT_EQ(map->getZoom(), 513);
    EXPECT_FALSE(map->setZoom(4));
    EXPECT_EQ(map->getZoom(), 4);
    EXPECT_EQ(map->getVisibleDimension(), Size(5, 5)) << "trunc(4 x 15 / 11) and 4, both made odd";

    // Limits set by scripts are not checked against each other, nor against the zoom.
    map->setMaxZoomIn(10);
    EXPECT_EQ(map->getMaxZoomIn(), 10);
    EXPECT_EQ(map->getZoom(), 4);
    map->setMaxZoomOut(1);
    EXPECT_FALSE(map->setZoom(7));
    EXPECT_EQ(map->getZoom(), 1);
    EXPECT_EQ(map->getVisibleDimension(), Size(5, 5)) << "one row is refused by the view";
}

TEST_F(UIMapTest, TheMapRectangleKeepsTheSquaresAspectInsideThePadding)
{
    place(Rect(0, 0, 402, 302));
    EXPECT_EQ(map->getMapRect(), Rect(1, 4, 400, 293));
    EXPECT_EQ(map->getOptimizedSize(), Size(400, 293));

    map->setPadding(10);
    map->setKeepAspectRatio(true);
    EXPECT_EQ(map->getMapRect(), Rect(11, 12, 380, 278)) << "fitted to the padding rectangle's width";

    // Without the aspect ratio the rectangle fills the padding, and widening adds columns.
    map->setPadding(0);
    map->setKeepAspectRatio(false);
    EXPECT_EQ(map->getMapRect(), Rect(1, 1, 400, 300));
    const int columns = map->getVisibleDimension().width();
    place(Rect(0, 0, 802, 302));
    EXPECT_EQ(map->getZoom(), 11);
    EXPECT_GT(map->getVisibleDimension().width(), columns);
    EXPECT_EQ(map->getVisibleDimension().width() % 2, 1);

    // A visible dimension given directly sets the ratio even when the view refuses it.
    map->setKeepAspectRatio(true);
    map->setVisibleDimension({9, 4});
    EXPECT_FLOAT_EQ(map->getAspectRatio(), 9.0f / 4.0f);
    map->setVisibleDimension({21, 7});
    EXPECT_EQ(map->getVisibleDimension(), Size(21, 7));
    EXPECT_FLOAT_EQ(map->getAspectRatio(), 3.0f);
    map->setVisibleDimension({0, 0});
    EXPECT_FLOAT_EQ(map->getAspectRatio(), 3.0f) << "no squares give no ratio";
}

TEST_F(UIMapTest, APointOfTheWindowMapsToTheSquareShownThere)
{
    place(Rect(0, 0, 482, 354)); // map rectangle (1, 1) to (480, 352): one pixel per frame pixel
    ASSERT_EQ(map->getMapRect(), Rect(1, 1, 480, 352));
    EXPECT_FALSE(map->getPosition({10, 10}).isValid()) << "no camera";
    map->setCameraPosition({100, 100, 8});

    struct Case
    {
        Point point;
        Position position;
    };
    const Case cases[] = {
        {{1 + 224, 1 + 160}, {100, 100, 8}}, // the camera's square starts there
        {{1 + 255, 1 + 191}, {100, 100, 8}},
        {{1 + 256, 1 + 160}, {101, 100, 8}},
        {{1, 1}, {93, 95, 8}},
        {{480, 352}, {107, 105, 8}},
        {{0, 100}, {}}, // the frame around the map
        {{481, 100}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map->getPosition(c.point), c.position) << c.point.x << "," << c.point.y;

    // A tile is found on the highest drawn floor first, then down along the line of sight.
    g_map.addThing(item(ids::Ground), {99, 99, 9});
    g_map.addThing(item(ids::Ground), {101, 100, 8});
    map->drawMapPane(Fw::BackgroundPane);
    EXPECT_EQ(map->getTile({1 + 230, 1 + 170}), g_map.getTile({99, 99, 9}));
    EXPECT_EQ(map->getTile({1 + 260, 1 + 170}), g_map.getTile({101, 100, 8}));
    EXPECT_EQ(map->getTile({1 + 300, 1 + 170}), nullptr);
    EXPECT_EQ(map->getTile({0, 0}), nullptr);
}

TEST_F(UIMapTest, TheWidgetLayerLeavesAHoleWhereTheMapPaneShows)
{
    place(Rect(10, 10, 242, 178)); // map rectangle (11, 11) to (250, 186)
    ASSERT_EQ(map->getMapRect(), Rect(11, 11, 240, 176));
    const Position camera(100, 100, 7);
    g_map.addThing(item(ids::Ground), camera);
    g_map.getTile(camera)->setFill(Color::green);
    map->setCameraPosition(camera);

    g_painter->clear(Color::red);
    map->drawSelf(Fw::ForegroundPane);
    Painter::flushBatch();
    gl().finish();
    EXPECT_TRUE(near(gl().pixel(100, 100), {0, 0, 0, 0})) << "transparent over the map";
    EXPECT_TRUE(near(gl().pixel(10, 100), {0, 0, 0, 255})) << "the black frame";
    EXPECT_TRUE(near(gl().pixel(251, 100), {0, 0, 0, 255}));
    EXPECT_TRUE(near(gl().pixel(5, 5), {255, 0, 0, 255}));

    map->drawSelf(Fw::BackgroundPane);
    Painter::flushBatch();
    gl().finish();
    // The camera's square starts half way in: (11 + 112, 11 + 80), its fill centred there.
    EXPECT_TRUE(near(gl().pixel(125, 93), {0, 255, 0, 255}));
    EXPECT_TRUE(near(gl().pixel(200, 150), {0, 0, 0, 255}));

    // A script that draws it while no painter stands gets nothing drawn, and no fault.
    Painter* const painter = std::exchange(g_painter, nullptr);
    map->drawSelf(Fw::BothPanes);
    g_painter = painter;
}

TEST_F(UIMapTest, AtAnotherUiScaleTheMapIsDrawnUnderTheScaledWidgetsAtWindowPixels)
{
    place(Rect(10, 10, 242, 178)); // map rectangle (11, 11) to (250, 186)
    const Position camera(100, 100, 7);
    g_map.addThing(item(ids::Ground), camera);
    g_map.getTile(camera)->setFill(Color::green);
    map->setCameraPosition(camera);
    g_ui.scale(2.0f);

    g_painter->clear(Color::red);
    map->drawSelf(Fw::BackgroundPane);
    Painter::flushBatch();
    gl().finish();
    EXPECT_TRUE(near(gl().pixel(100, 100), {255, 0, 0, 255})) << "the map pane waits for the scaled drawing";

    map->drawMapPaneScaled();
    Painter::flushBatch();
    gl().finish();
    // Twice the map rectangle: (22, 22) to (501, 373), the fill of the camera's square around (246, 182).
    EXPECT_TRUE(near(gl().pixel(250, 186), {0, 255, 0, 255}));
    EXPECT_TRUE(near(gl().pixel(400, 300), {0, 0, 0, 255}));
    EXPECT_TRUE(near(gl().pixel(20, 20), {255, 0, 0, 255}));
    EXPECT_TRUE(near(gl().pixel(503, 300), {255, 0, 0, 255}));
    g_ui.scale(1.0f);
}

} // namespace
