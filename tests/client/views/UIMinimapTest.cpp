/*
 * Checks the minimap widget: its zoom and floor limits, the conversion between map squares and
 * window points, children anchored to squares, style keys and drawing. Camera position and zoom
 * are the state behind it all: points and rectangles follow from them and the padding rect, and
 * anchored children move when either changes. Anchoring works through a UIMapAnchorLayout, which
 * the widget makes itself on first use and which a layout set by hand keeps out.
 */
#include "GameWidgetFixture.h"

#include "client/views/UIMapAnchorLayout.h"
#include "client/views/UIMinimap.h"

#include "framework/ui/UIStyleKeys.h"
#include "framework/ui/UIVerticalLayout.h"

#include <climits>
#include <cmath>

namespace {

/// A 100 x 100 minimap at (10, 20) with 5 pixels of padding, so its padding rect is 90 x 90 at (15, 25).
class UIMinimapTest : public GameWidgetTest
{
protected:
    void SetUp() override
    {
        GameWidgetTest::SetUp();
        minimap = widget<UIMinimap>(root, Rect(10, 20, 100, 100));
        // The padding sets the padding rect apart from the widget's own, so arithmetic based on
        // the wrong one would be 5 pixels off.
        minimap->setPadding(5);
    }

    UIMinimapPtr minimap;
};

TEST_F(UIMinimapTest, ZoomStepsWithinItsLimitsAndScalesByPowersOfTwo)
{
    EXPECT_EQ(minimap->getZoom(), 0);
    EXPECT_FLOAT_EQ(minimap->getScale(), 1.0f);
    EXPECT_EQ(minimap->getMinZoom(), -5);
    EXPECT_EQ(minimap->getMaxZoom(), 5);
    // Each step doubles the scale, so five steps from zoom 0 give 2^5 = 32. The fifth reaches the
    // limit, and the next one is refused without changing the zoom.
    for (int zoom = 1; zoom <= 5; ++zoom)
        EXPECT_TRUE(minimap->zoomIn());
    EXPECT_FLOAT_EQ(minimap->getScale(), 32.0f);
    EXPECT_FALSE(minimap->zoomIn());
    EXPECT_EQ(minimap->getZoom(), 5);
    // The result tells whether the zoom is allowed, not whether it changed.
    EXPECT_TRUE(minimap->setZoom(5)); // the current zoom

    EXPECT_TRUE(minimap->setZoom(-3));
    EXPECT_FLOAT_EQ(minimap->getScale(), 0.125f);
    EXPECT_FALSE(minimap->setZoom(6));
    EXPECT_FALSE(minimap->setZoom(-6));
    EXPECT_EQ(minimap->getZoom(), -3);

    // Limits are plain stores; the scale stays where the minimap's arithmetic holds.
    minimap->setMixZoom(INT_MIN);
    minimap->setMaxZoom(INT_MAX);
    EXPECT_TRUE(minimap->setZoom(40));
    EXPECT_FLOAT_EQ(minimap->getScale(), std::ldexp(1.0f, UIMinimap::kMaxScaleExponent));
    EXPECT_TRUE(minimap->setZoom(-40));
    EXPECT_FLOAT_EQ(minimap->getScale(), std::ldexp(1.0f, UIMinimap::kMinScaleExponent));
    EXPECT_TRUE(minimap->setZoom(INT_MAX));
    // One more step would overflow an int, so stepping has to be refused here even though the
    // limit is INT_MAX; the same holds for INT_MIN below.
    EXPECT_FALSE(minimap->zoomIn());
    EXPECT_TRUE(minimap->setZoom(INT_MIN));
    EXPECT_FALSE(minimap->zoomOut());
    EXPECT_EQ(minimap->getZoom(), INT_MIN);
}

TEST_F(UIMinimapTest, FloorsStepWithinTheSixteenFloors)
{
    EXPECT_FALSE(minimap->floorUp()); // the invalid camera, floor 255
    EXPECT_FALSE(minimap->floorDown());

    // Floor numbers grow downwards: 15 is the lowest floor and 0 the highest, so floorUp lowers z
    // by one.
    minimap->setCameraPosition(Position(100, 100, 15));
    EXPECT_FALSE(minimap->floorDown());
    EXPECT_TRUE(minimap->floorUp());
    EXPECT_EQ(minimap->getCameraPosition(), Position(100, 100, 14));

    minimap->setCameraPosition(Position(100, 100, 0));
    EXPECT_FALSE(minimap->floorUp());
    EXPECT_TRUE(minimap->floorDown());
    EXPECT_EQ(minimap->getCameraPosition(), Position(100, 100, 1));
}

TEST_F(UIMinimapTest, SquaresAndPointsConvertThroughThePaddingRectAtEveryZoom)
{
    const Position camera(1000, 1000, 7);
    minimap->setCameraPosition(camera);
    const Rect padding = minimap->getPaddingRect();
    const Point middle = padding.center();
    for (int zoom = -3; zoom <= 3; ++zoom) {
        SCOPED_TRACE(zoom);
        ASSERT_TRUE(minimap->setZoom(zoom));
        const float scale = minimap->getScale();
        // The camera's square at the middle, its neighbours a scale apart.
        const Point at = minimap->getTilePoint(camera);
        // The square's point and the centre of the padding rect may round differently, so they may
        // differ by up to one square's size, and by one pixel where squares are smaller than that.
        EXPECT_LE(std::abs(at.x - middle.x), std::max(1, int(scale))) << at.x;
        EXPECT_LE(std::abs(at.y - middle.y), std::max(1, int(scale))) << at.y;
        // Eight squares are a whole number of pixels at each zoom tried: 1 pixel at scale 1/8, 64
        // at scale 8.
        EXPECT_EQ(minimap->getTilePoint(Position(1008, 1000, 7)).x - at.x, int(8 * scale));
        // Back from the point to a shown square; below scale 1 one pixel holds several squares.
        for (const Position& p : {camera, Position(996, 1004, 7), Position(1004, 997, 7)}) {
            const Position back = minimap->getTilePosition(minimap->getTilePoint(p));
            EXPECT_EQ(back.z, 7);
            // At scale 1 and above the bound is 1, so the same square must come back. At scale 1/8
            // eight columns share a pixel, and the result may be up to 7 squares off.
            EXPECT_LT(std::abs(back.x - p.x), std::max(1, int(1 / scale))) << p.x;
            EXPECT_LT(std::abs(back.y - p.y), std::max(1, int(1 / scale))) << p.y;
        }
        // A square's rectangle is 32 pixels per square of scale, around its point.
        const Rect rect = minimap->getTileRect(camera);
        EXPECT_EQ(rect.width(), int(32 * scale));
        EXPECT_TRUE(rect.contains(at));
    }
    // Other floors have no point or rectangle on this one.
    EXPECT_EQ(minimap->getTilePoint(Position(1000, 1000, 6)), Point(-1, -1));
    EXPECT_FALSE(minimap->getTileRect(Position(1000, 1000, 6)).isValid());
    // Worked through at scale 2: the 45 columns from 978 fill the padding rect's 90 pixels from 15.
    ASSERT_TRUE(minimap->setZoom(1));
    // The camera is 1000 - 978 = 22 columns from the left, each 2 pixels wide, and 1 more pixel
    // leads to the middle of its square: (60, 70). The rectangle is 32 * 2 = 64 pixels wide and
    // starts 31 before that point.
    EXPECT_EQ(minimap->getTilePoint(camera), Point(15 + 22 * 2 + 1, 25 + 22 * 2 + 1));
    EXPECT_EQ(minimap->getTileRect(camera), Rect(60 - 31, 70 - 31, 64, 64));
}

TEST_F(UIMinimapTest, AFlagStaysOnItsSquareAcrossCameraAndZoomChanges)
{
    const Position flagged(1003, 998, 7);
    const auto flag = std::make_shared<UIWidget>();
    // An odd size has an exact middle pixel, 5 in from the left and top, which the checks below
    // rely on.
    flag->resize(11, 11);
    minimap->addChild(flag);
    minimap->centerInPosition(flag, flagged);
    const auto box = std::make_shared<UIWidget>();
    minimap->addChild(box);
    minimap->fillPosition(box, flagged);

    // The steps change the zoom alone, the camera alone, or both. The children are anchored once,
    // before the loop, so the layout alone has to keep them in place.
    const struct
    {
        Position camera;
        int zoom;
    } steps[] = {{{1000, 1000, 7}, 0}, {{1000, 1000, 7}, 2}, {{1010, 990, 7}, 2},
                 {{1010, 990, 7}, -2}, {{995, 1001, 7}, 1},  {{995, 1001, 7}, 5}};
    for (const auto& step : steps) {
        minimap->setCameraPosition(step.camera);
        ASSERT_TRUE(minimap->setZoom(step.zoom));
        const Rect square = minimap->getTileRect(flagged);
        SCOPED_TRACE(testing::Message() << step.camera.x << "," << step.camera.y << " zoom " << step.zoom);
        // The right edge is inclusive, so the middle is rounded down: a 64-pixel square has its
        // middle at left + 63 / 2 = left + 31.
        EXPECT_EQ(flag->getX() + 5, square.left() + (square.right() - square.left()) / 2);
        EXPECT_EQ(flag->getY() + 5, square.top() + (square.bottom() - square.top()) / 2);
        EXPECT_EQ(flag->getSize(), Size(11, 11));
        EXPECT_EQ(box->getRect(), square);
    }

    // One edge on another: the flag's left on the square's right.
    minimap->anchorPosition(flag, Fw::AnchorLeft, flagged, Fw::AnchorRight);
    EXPECT_EQ(flag->getX(), minimap->getTileRect(flagged).right());

    // On another floor the square has no rectangle: the anchored edges go to 0.
    minimap->setCameraPosition(Position(1000, 1000, 8));
    EXPECT_EQ(box->getRect(), Rect(Point(0, 0), Point(0, 0)));
    EXPECT_EQ(flag->getX(), 0);
    // The vertical centre is the edge that goes to 0, and the top of an 11-pixel flag lies 5 above
    // it.
    EXPECT_EQ(flag->getY(), -5);
}

TEST_F(UIMinimapTest, TheMapAnchorLayoutIsMadeOnFirstUse)
{
    // The layout must appear even when the call has nothing else to do: with a null child, or with
    // the zoom already in force.
    const std::pair<const char*, std::function<void(UIMinimap&)>> uses[] = {
        {"addChild", [](UIMinimap& m) { m.addChild(std::make_shared<UIWidget>()); }},
        {"setZoom", [](UIMinimap& m) { m.setZoom(1); }},
        {"setZoom with the current zoom", [](UIMinimap& m) { m.setZoom(0); }},
        {"setCameraPosition", [](UIMinimap& m) { m.setCameraPosition(Position(1, 1, 7)); }},
        {"anchorPosition",
         [](UIMinimap& m) { m.anchorPosition(nullptr, Fw::AnchorTop, Position(1, 1, 7), Fw::AnchorTop); }},
        {"fillPosition", [](UIMinimap& m) { m.fillPosition(nullptr, Position(1, 1, 7)); }},
        {"centerInPosition", [](UIMinimap& m) { m.centerInPosition(nullptr, Position(1, 1, 7)); }},
        {"style zoom", [](UIMinimap& m) { m.applyStyle(styleNode("Minimap\n  zoom: 0\n")); }},
    };
    for (const auto& [name, use] : uses) {
        // Each use gets a new widget, since a layout made by an earlier use would hide one that
        // makes none.
        const auto fresh = std::make_shared<UIMinimap>();
        EXPECT_EQ(fresh->getLayout(), nullptr) << name;
        use(*fresh);
        EXPECT_NE(std::dynamic_pointer_cast<UIMapAnchorLayout>(fresh->getLayout()), nullptr) << name;
    }
    // Other style keys leave it without one.
    const auto fresh = std::make_shared<UIMinimap>();
    fresh->applyStyle(styleNode("Minimap\n  max-zoom: 3\n"));
    EXPECT_EQ(fresh->getLayout(), nullptr);
}

TEST_F(UIMinimapTest, AnchoringOnALayoutOfAnotherKindIsRefusedAndLogged)
{
    // The layout is set before the first child is added, so addChild finds one and does not make a
    // map anchor layout.
    minimap->setLayout(std::make_shared<UIVerticalLayout>(minimap));
    const auto flag = std::make_shared<UIWidget>();
    minimap->addChild(flag);
    minimap->setId("map");
    minimap->centerInPosition(flag, Position(1000, 1000, 7));
    minimap->fillPosition(flag, Position(1000, 1000, 7));
    minimap->anchorPosition(flag, Fw::AnchorTop, Position(1000, 1000, 7), Fw::AnchorTop);
    // The message carries the method and the widget's id, so the three refusals can be counted
    // apart.
    EXPECT_EQ(countLogged("[UIMinimap::centerInPosition (map)] the minimap's layout is no UIMapAnchorLayout"), 1);
    EXPECT_EQ(countLogged("[UIMinimap::fillPosition (map)]"), 1);
    EXPECT_EQ(countLogged("[UIMinimap::anchorPosition (map)]"), 1);
    EXPECT_NE(std::dynamic_pointer_cast<UIVerticalLayout>(minimap->getLayout()), nullptr);
}

TEST_F(UIMinimapTest, StyleKeysApplyInNodeOrderUnderTheirNamesAndAliases)
{
    // "zoom" is checked against the limits in force when it is read.
    minimap->applyStyle(styleNode("Minimap\n  zoom: -7\n  min-zoom: -8\n"));
    EXPECT_EQ(minimap->getZoom(), 0);
    EXPECT_EQ(minimap->getMinZoom(), -8);
    minimap->applyStyle(styleNode("Minimap\n  max-zoom: 9\n  zoom: 8\n"));
    EXPECT_EQ(minimap->getZoom(), 8);
    EXPECT_FLOAT_EQ(minimap->getScale(), 256.0f);

    minimap->applyStyle(
        styleNode("Minimap\n  " + styleAliasOf("min-zoom") + ": -2\n  " + styleAliasOf("zoom") + ": -2\n"));
    EXPECT_EQ(minimap->getMinZoom(), -2);
    EXPECT_EQ(minimap->getZoom(), -2);
}

TEST_F(UIMinimapTest, TheMinimapIsDrawnOverItsColourInsideItsPaddingRect)
{
    const Position camera(1000, 1000, 7);
    MinimapBlock& block = g_minimap.getBlock(camera);
    // Colours three squares in a row, the camera's and one on either side; the rows above and
    // below stay without a colour.
    for (int dx = -1; dx <= 1; ++dx)
        block.tiles[MinimapBlock::tileIndex(camera.translated(dx, 0))].color = 180; // red
    minimap->setColor(Color(0, 0, 255));
    minimap->setBackgroundColor(Color(0, 255, 0));
    minimap->setCameraPosition(camera);
    ASSERT_TRUE(minimap->setZoom(2));
    render();
    const Point at = minimap->getTilePoint(camera);
    EXPECT_TRUE(shows(at.x, at.y, kRed));
    // At zoom 2 a square is 4 pixels high, so 6 pixels down is past the coloured row.
    EXPECT_TRUE(shows(at.x, at.y + 6, kBlue)); // the colour fills what has no colour
    EXPECT_TRUE(shows(12, 22, kGreen));        // the padding shows the background
}

} // namespace
