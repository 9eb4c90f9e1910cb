/*
 * Checks how widget rects are set, derived and tested for points, and how children follow a
 * parent's rect or layout. Setters act at once, while geometry events and layout passes wait for
 * settle(). Recorded events pile up until takeEvents() empties them, so a test drains those of its
 * setup before the step it measures. Rects built from four numbers take a size; those built from
 * two points take inclusive corners.
 */
#include "UITestFixture.h"

#include "framework/ui/UILayout.h"
#include "framework/util/exception.h"

namespace {

using UIWidgetGeometryTest = UITest;

TEST_F(UIWidgetGeometryTest, OneGeometryEventPerBurstFromTheFirstRectToTheLast)
{
    const auto widget = child(g_ui.getRootWidget(), "w");
    const Rect a(0, 0, 10, 10), b(5, 5, 10, 10), c(5, 5, 20, 20);
    widget->setRect(a);
    settle();
    takeEvents();

    // The return value tells whether the rect changed. Going from a to b and back ends where it
    // began, so no event follows although two setters reported a change.
    EXPECT_FALSE(widget->setRect(a));
    EXPECT_TRUE(widget->setRect(b));
    EXPECT_TRUE(widget->setRect(a));
    settle();
    EXPECT_TRUE(takeEvents().empty());

    widget->setRect(b);
    widget->setRect(c);
    settle();
    // Both changes merge into one event that skips b as a stop. Corners are inclusive, so c ends
    // at 5 + 20 - 1 = 24.
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"w: geometry (0,0,9,9) -> (5,5,24,24)"});
}

TEST_F(UIWidgetGeometryTest, SettersBuildTheRectFromTheCurrentOne)
{
    const auto widget = make("w");
    widget->move(10, 20);
    widget->resize(30, 40);
    EXPECT_EQ(widget->getRect(), Rect(10, 20, 30, 40));
    widget->setX(1);
    widget->setHeight(5);
    EXPECT_EQ(widget->getRect(), Rect(1, 20, 30, 5));
    widget->resize(0, 0);
    EXPECT_TRUE(widget->getRect().isNull());
    EXPECT_FALSE(widget->containsPoint({1, 20}));

    widget->setRect(Rect(0, 0, 10, 10));
    EXPECT_TRUE(widget->containsPoint({9, 9}));
    EXPECT_FALSE(widget->containsPoint({10, 9}));
}

TEST_F(UIWidgetGeometryTest, DerivedRects)
{
    const UIWidgetPtr parent = child(g_ui.getRootWidget(), "parent");
    parent->setRect(Rect(0, 0, 120, 120));
    parent->setPadding(10);
    EXPECT_EQ(parent->getPaddingRect(), Rect(10, 10, 100, 100));
    // No visible child with a valid rect: the padding rect.
    EXPECT_EQ(parent->getChildrenRect(), parent->getPaddingRect());

    const auto only = make("only");
    parent->addChild(only);
    // The rect set next starts at 5,5, outside the padding rect that starts at 10,10; with updates
    // off, no layout pass moves it back in.
    parent->getLayout()->disableUpdates();
    only->setRect(Rect(Point(5, 5), Point(14, 14)));
    only->setMargin(2);
    EXPECT_EQ(only->getMarginRect(), Rect(Point(3, 3), Point(16, 16)));
    // The result starts at the margin rect's corner 3,3 but is at least as large as the 100 by 100
    // padding rect, so it ends at 3 + 100 - 1 = 102. A union of both rects would end at 109.
    EXPECT_EQ(parent->getChildrenRect(), Rect(Point(3, 3), Point(102, 102)));
    only->resize(0, 0);
    EXPECT_EQ(parent->getChildrenRect(), parent->getPaddingRect());
}

TEST_F(UIWidgetGeometryTest, ChildrenAreBoundToTheParentsPaddingUnlessAnchoredOrHidden)
{
    const UIWidgetPtr parent = child(g_ui.getRootWidget(), "parent", Rect(0, 0, 200, 200));
    parent->setPadding(10);
    const auto big = child(parent, "big", Rect(150, 150, 300, 200));
    big->bindRectToParent();
    EXPECT_EQ(big->getRect(), Rect(10, 10, 300, 200)); // larger than the room: top-left aligned

    const auto loose = child(parent, "loose", Rect(150, 150, 50, 50));
    const auto hidden = child(parent, "hidden", Rect(100, 100, 50, 50));
    hidden->hide();
    const auto anchored = child(parent, "anchored", Rect(150, 150, 50, 50));
    anchored->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    settle();
    const Rect anchoredRect = anchored->getRect();

    parent->resize(120, 120);
    settle();
    // The padding rect now spans 10 to 109, so a child 50 wide can start no further than 109 - 50
    // + 1 = 60.
    EXPECT_EQ(loose->getRect(), Rect(60, 60, 50, 50));
    EXPECT_EQ(hidden->getRect(), Rect(100, 100, 50, 50));
    EXPECT_EQ(anchored->getRect(), anchoredRect);
}

TEST_F(UIWidgetGeometryTest, SetLayoutMovesEveryChildToTheNewLayout)
{
    const UIWidgetPtr parent = child(g_ui.getRootWidget(), "parent");
    EXPECT_THROW(parent->setLayout(nullptr), stdext::exception);

    const auto a = child(parent, "a");
    a->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
    const auto oldLayout = parent->getLayout();
    const auto plain = std::make_shared<UILayout>(nullptr);
    parent->setLayout(plain);
    EXPECT_EQ(parent->getLayout(), plain);
    // The layout was built without a parent and gets one from setLayout(). The old layout lets go
    // of its parent, and the anchor it held for a is gone.
    EXPECT_EQ(plain->getParentWidget(), parent);
    EXPECT_FALSE(oldLayout->getParentWidget());
    EXPECT_FALSE(a->isAnchored());

    // Anchors need an anchor layout; breaking them without one is silent.
    a->fill("parent");
    EXPECT_EQ(countLogged("cannot add anchors to widget 'a': the parent doesn't use anchors layout"), 1u);
    a->breakAnchors();
    EXPECT_EQ(countLogged("cannot add anchors"), 1u);
}

TEST_F(UIWidgetGeometryTest, ContainmentIsInclusiveAndTakesInvertedBoundsInTheOtherOrder)
{
    // The zero-size case has its right edge one below its left, 4 - 5 + 1 = 0, and does not hold
    // even its own corner. With corners 10 and 2 the bounds are swapped and span 2 to 10, so 5 is
    // inside and 11 is not.
    const struct
    {
        Rect rect;
        Point point;
        bool inside;
    } cases[] = {
        {Rect(Point(0, 0), Point(9, 9)), Point(9, 9), true},     {Rect(Point(0, 0), Point(9, 9)), Point(10, 9), false},
        {Rect(Point(5, 5), Point(4, 4)), Point(5, 5), false},  // width and height 0
        {Rect(Point(10, 10), Point(2, 2)), Point(5, 5), true}, // inside out
        {Rect(Point(10, 10), Point(2, 2)), Point(11, 5), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rect.contains(c.point), c.inside) << RecordingWidget::describe(c.rect);
}

} // namespace
