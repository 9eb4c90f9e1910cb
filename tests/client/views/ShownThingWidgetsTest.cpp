#include "GameWidgetFixture.h"

#include "client/views/UIEffect.h"
#include "client/views/UIMissile.h"
#include "client/views/UITile.h"
#include "client/world/Effect.h"
#include "client/world/Item.h"
#include "client/world/Missile.h"
#include "client/world/Tile.h"

namespace {

using ShownThingWidgetsTest = GameWidgetTest;

/// The top-left pixel of the colour within the area, or (-1, -1).
Point firstPixel(GlFixture& fixture, const Rect& area, Pixel color)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(fixture.pixel(x, y), color))
                return {x, y};
    return {-1, -1};
}

TEST_F(ShownThingWidgetsTest, AThingIsCentredInALargerWidgetAndElseSitsOnItsBottomRightCorner)
{
    // Each thing shows an 8 x 8 square in its 32-pixel cell's top-left corner.
    const auto effect = widget<UIEffect>(root, Rect(100, 100, 64, 64));
    EXPECT_EQ(effect->getEffect(), effect->getEffect());
    render();
    EXPECT_EQ(firstPixel(*this, Rect(90, 90, 84, 84), kYellow), Point(-1, -1)); // effect 0 has no type

    effect->getEffect()->setId(widgetids::Spark);
    const auto missile = widget<UIMissile>(root, Rect(300, 100, 20, 20));
    missile->getMissile()->setId(widgetids::Bolt);
    render();
    // The cell at (163 - 16 - 32, 163 - 16 - 32) in the 64-pixel widget.
    EXPECT_EQ(firstPixel(*this, Rect(90, 90, 84, 84), kYellow), Point(115, 115));
    EXPECT_TRUE(shows(122, 122, kYellow));
    EXPECT_TRUE(shows(123, 123, kTransparentBlack));
    // No room in 20 pixels: the cell ends on the corner (319, 119), so it starts at (287, 87).
    EXPECT_EQ(firstPixel(*this, Rect(280, 80, 50, 50), kCyan), Point(287, 87));
    EXPECT_TRUE(shows(294, 94, kCyan));
}

TEST_F(ShownThingWidgetsTest, ATileIsDrawnWithItsCellCentredInTheWidget)
{
    // (300, 300)-(363, 363): the cell from (331 - 16, 331 - 16).
    const auto widget = this->widget<UITile>(root, Rect(300, 300, 64, 64));
    const TilePtr tile = widget->getTile();
    ASSERT_TRUE(tile);
    EXPECT_EQ(widget->getTile(), tile);
    EXPECT_FALSE(tile->getPosition().isValid());
    tile->addThing(Item::create(widgetids::RedStone), -1);
    render();
    EXPECT_EQ(firstPixel(*this, Rect(290, 290, 84, 84), kRed), Point(315, 315));
    EXPECT_TRUE(shows(330, 330, kRed));
    EXPECT_TRUE(shows(346, 346, kBlue));
    EXPECT_TRUE(shows(347, 347, kTransparentBlack));
}

} // namespace
