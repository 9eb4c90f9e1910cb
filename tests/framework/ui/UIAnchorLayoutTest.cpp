/*
 * Checks where anchored children end up inside a parent of 200 by 100 at the origin. Each test
 * creates children, hooks their edges to the parent or to siblings by id, and compares the
 * resulting rectangles. Adding an anchor places the widget at once unless the layout's updates are
 * disabled, which the cycle tests use to complete a loop before anything is placed. Edges are
 * inclusive pixels, so the parent's right edge is 199 and its bottom edge 99, and most of the odd
 * numbers below follow from that.
 */
#include "UITestFixture.h"

#include "framework/ui/UIAnchorLayout.h"

namespace {

class UIAnchorLayoutTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        parent = child(g_ui.getRootWidget(), "parent", Rect(0, 0, 200, 100));
    }
    std::shared_ptr<RecordingWidget> parent;
};

// Ties one edge of the widget under test to an edge of the widget named by hooked. "parent" and
// "next" are relative names, not ids to look up.
struct Anchor
{
    Fw::AnchorEdge edge;
    const char* hooked;
    Fw::AnchorEdge hookedEdge;
};

// The first anchor on an axis moves the widget and keeps its size; a second one on the same axis
// stretches it. In the second case left gives 10 + 3 = 13 and right gives 199 - 7 = 192, so the
// width grows from 30 to 180.
TEST_F(UIAnchorLayoutTest, PlacesByTheAnchorsInTheOrderTheyWereAdded)
{
    const struct
    {
        const char* what;
        int paddingTop;
        int paddingLeft;
        Point virtualOffset;
        std::vector<Anchor> anchors;
        Rect expected;
    } cases[] = {
        {"top and left keep the size",
         20,
         10,
         {},
         {{Fw::AnchorTop, "parent", Fw::AnchorTop}, {Fw::AnchorLeft, "parent", Fw::AnchorLeft}},
         Rect(13, 25, 30, 10)},
        {"a second horizontal anchor stretches",
         20,
         10,
         {},
         {{Fw::AnchorTop, "parent", Fw::AnchorTop},
          {Fw::AnchorLeft, "parent", Fw::AnchorLeft},
          {Fw::AnchorRight, "parent", Fw::AnchorRight}},
         Rect(Point(13, 25), Point(199 - 7, 34))},
        {"right first moves, left then sets x1",
         0,
         0,
         {},
         {{Fw::AnchorRight, "parent", Fw::AnchorRight}, {Fw::AnchorLeft, "parent", Fw::AnchorLeft}},
         Rect(Point(3, 5), Point(199 - 7, 14))},
        {"a scrolled parent shifts its children",
         0,
         0,
         Point(0, 40),
         {{Fw::AnchorTop, "parent", Fw::AnchorTop}},
         Rect(5, 5 - 40, 30, 10)},
        {"vertical centre",
         0,
         0,
         {},
         {{Fw::AnchorVerticalCenter, "parent", Fw::AnchorVerticalCenter}},
         Rect(5, 49 + 5 - 2 - 9 / 2, 30, 10)},
        {"next of the last child is ignored",
         0,
         0,
         {},
         {{Fw::AnchorTop, "next", Fw::AnchorBottom}},
         Rect(5, 5, 30, 10)},
        {"a disabled anchor is skipped", 0, 0, {}, {{Fw::AnchorTop, "parent", Fw::AnchorNone}}, Rect(5, 5, 30, 10)},
    };
    for (const auto& c : cases) {
        // Padding and offset are set for every case, since the parent is shared and would
        // otherwise keep the values of the case before.
        parent->setPaddingTop(c.paddingTop);
        parent->setPaddingLeft(c.paddingLeft);
        parent->setPaddingRight(0);
        parent->setPaddingBottom(0);
        parent->setVirtualOffset(c.virtualOffset);
        const auto widget = child(parent, "w", Rect(5, 5, 30, 10));
        // Four different margins, so that mixing up two sides shows in the result. The vertical
        // centre case uses two of them: 49 + 5 - 2 - 4 = 48.
        widget->setMarginTop(5);
        widget->setMarginLeft(3);
        widget->setMarginRight(7);
        widget->setMarginBottom(2);
        for (const Anchor& anchor : c.anchors)
            widget->addAnchor(anchor.edge, anchor.hooked, anchor.hookedEdge);
        EXPECT_EQ(widget->getRect(), c.expected) << c.what << ": " << RecordingWidget::describe(widget->getRect());
        // Leaves the parent empty for the next case; the "next" case relies on its widget having
        // no sibling after it.
        widget->destroy();
    }
}

TEST_F(UIAnchorLayoutTest, CentresOnTheParentsPaddingRect)
{
    parent->setRect(Rect(0, 0, 100, 100));
    const auto widget = child(parent, "w", Rect(0, 0, 10, 20));
    widget->centerIn("parent");
    // The parent's centre is 99 / 2 = 49 on both axes. Half the child's inclusive extent is taken
    // off: 49 - 9 / 2 = 45 across and 49 - 19 / 2 = 40 down.
    EXPECT_EQ(widget->getRect(), Rect(Point(45, 40), Point(54, 59)));
}

TEST_F(UIAnchorLayoutTest, SiblingsArePlacedBeforeTheWidgetsHookedToThem)
{
    // b is anchored first but hooks to a, which is placed first.
    const auto b = child(parent, "b", Rect(0, 0, 10, 10));
    const auto a = child(parent, "a", Rect(0, 0, 10, 10));
    b->addAnchor(Fw::AnchorLeft, "a", Fw::AnchorRight);
    a->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorHorizontalCenter);
    // The parent's centre is 199 / 2 = 99, which becomes a's left edge. With a 10 wide, its right
    // edge is 108, and b starts on that same pixel column.
    EXPECT_EQ(a->getRect().left(), 99);
    EXPECT_EQ(b->getRect().left(), 108);

    // Scrolling the parent moves a; b follows a and is not shifted again.
    parent->setVirtualOffset(Point(20, 0));
    EXPECT_EQ(a->getRect().left(), 79);
    EXPECT_EQ(b->getRect().left(), 88);

    b->breakAnchors();
    EXPECT_FALSE(b->isAnchored());
    // Leaving the parent drops the anchors too, although the test still holds the widget.
    parent->removeChild(a);
    EXPECT_FALSE(a->isAnchored());
}

TEST_F(UIAnchorLayoutTest, AnAnchorOfTheSameEdgeReplacesTheOldOneInItsPlace)
{
    const auto widget = child(parent, "w", Rect(0, 0, 10, 10));
    widget->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    widget->addAnchor(Fw::AnchorBottom, "parent", Fw::AnchorBottom);
    EXPECT_EQ(widget->getRect(), Rect(Point(0, 0), Point(9, 99)));
    // Replacing top keeps it first: it still moves, bottom still stretches.
    widget->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorVerticalCenter);
    EXPECT_EQ(widget->getRect(), Rect(Point(0, 49), Point(9, 99)));
    // With top gone, bottom is the only vertical anchor, so it moves the widget instead of
    // stretching it: height 10 ending at 99 starts at 90.
    widget->removeAnchor(Fw::AnchorTop);
    widget->setHeight(10);
    settle();
    EXPECT_EQ(widget->getRect(), Rect(Point(0, 90), Point(9, 99)));
}

TEST_F(UIAnchorLayoutTest, AMutualAnchorIsReportedOnceAndStillPlacesBoth)
{
    const auto a = child(parent, "A", Rect(0, 0, 10, 10));
    const auto b = child(parent, "B", Rect(50, 50, 10, 10));
    // Updates stay off until both anchors exist; otherwise the first one would be placed before
    // there was a cycle.
    parent->getLayout()->disableUpdates();
    a->addAnchor(Fw::AnchorLeft, "B", Fw::AnchorRight);
    b->addAnchor(Fw::AnchorTop, "A", Fw::AnchorBottom);
    parent->getLayout()->enableUpdates();
    parent->getLayout()->update();

    EXPECT_EQ(countLogged("child 'A' of parent widget 'parent' is recursively anchored to itself, please fix this"),
              1u);
    // B against A as it was; A against B's new rect.
    EXPECT_EQ(b->getRect(), Rect(50, 9, 10, 10));
    // Placing A asks for B first, and B hooks back to A, which is still in progress. B therefore
    // uses A's old bottom edge, 9, and A then takes B's right edge, 50 + 9 = 59.
    EXPECT_EQ(a->getRect(), Rect(59, 0, 10, 10));
}

TEST_F(UIAnchorLayoutTest, ACycleThroughALaterWidgetStopsWithTheSameMessage)
{
    // X hooks into the cycle A <-> B without being part of it.
    const auto x = child(parent, "X", Rect(0, 0, 10, 10));
    const auto a = child(parent, "A", Rect(0, 0, 10, 10));
    const auto b = child(parent, "B", Rect(0, 0, 10, 10));
    parent->getLayout()->disableUpdates();
    x->addAnchor(Fw::AnchorLeft, "A", Fw::AnchorRight);
    a->addAnchor(Fw::AnchorLeft, "B", Fw::AnchorRight);
    b->addAnchor(Fw::AnchorLeft, "A", Fw::AnchorRight);
    parent->getLayout()->enableUpdates();
    parent->getLayout()->update();

    EXPECT_EQ(countLogged("child 'A' of parent widget 'parent' is recursively anchored to itself, please fix this"),
              1u);
    // The broader text is counted as well, so that a second report naming X or B would fail the
    // test.
    EXPECT_EQ(countLogged("recursively anchored"), 1u);
    // The chain unwinds from the innermost widget: B uses A's old right edge 9, A uses B's new
    // one, 9 + 9 = 18, and X uses A's, 18 + 9 = 27.
    EXPECT_EQ(b->getRect().left(), 9);
    EXPECT_EQ(a->getRect().left(), 18);
    EXPECT_EQ(x->getRect().left(), 27);
}

} // namespace
