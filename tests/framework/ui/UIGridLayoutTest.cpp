/*
 * Checks where UIGridLayout puts a parent's children as cell size, spacing, padding, flow and line
 * limits change. Each test builds its grid through one helper, changes settings on the layout or
 * the parent, and compares the children's rectangles. Several tests rely on a setter placing the
 * children at once, with no update() call. The fitted parent height is different: it arrives only
 * once settle() has run.
 */
#include "UITestFixture.h"

#include "framework/ui/UIGridLayout.h"

#include <climits>

namespace {

class UIGridLayoutTest : public UITest
{
protected:
    // Call this once per test: kids is not cleared, so a second call would append to the first
    // grid's children and shift the indexes the tests use.
    std::shared_ptr<UIGridLayout> grid(const Size& size, int count)
    {
        parent = child(g_ui.getRootWidget(), "parent", Rect(Point(0, 0), size));
        auto layout = std::make_shared<UIGridLayout>(parent);
        parent->setLayout(layout);
        layout->disableUpdates();
        for (int i = 0; i < count; ++i)
            kids.push_back(child(parent, "kid" + std::to_string(i), Rect(0, 0, 1, 1)));
        // Enabling updates does not place anything by itself, so update() has to follow.
        layout->enableUpdates();
        layout->update();
        return layout;
    }

    /// The top-left of each child, as "x,y".
    std::vector<std::string> corners() const
    {
        std::vector<std::string> out;
        for (const auto& kid : kids)
            out.push_back(std::to_string(kid->getX()) + "," + std::to_string(kid->getY()));
        return out;
    }

    std::shared_ptr<RecordingWidget> parent;
    std::vector<std::shared_ptr<RecordingWidget>> kids;
};

TEST_F(UIGridLayoutTest, TheDefaultsMakeOneColumnOfSixteenPixelCells)
{
    grid({100, 100}, 3);
    EXPECT_EQ(corners(), (std::vector<std::string>{"0,0", "0,16", "0,32"}));
    EXPECT_EQ(kids[0]->getRect(), Rect(0, 0, 16, 16));
}

TEST_F(UIGridLayoutTest, CellsTakeTheirMarginsAndInvisibleChildrenTakeNoCell)
{
    const auto layout = grid({100, 100}, 4);
    layout->setNumColumns(2);
    parent->setPadding(3);
    kids[0]->setMarginLeft(1);
    kids[0]->setMarginBottom(2);
    kids[1]->hide();
    layout->update();
    // The first cell spans 3 to 18 both ways, corners included. The left margin moves its left
    // edge to 4 and the bottom margin lifts its bottom to 16. The hidden child is skipped, so
    // kids[2] gets the second column at 3 + 16 = 19 and kids[3] opens the next row.
    EXPECT_EQ(kids[0]->getRect(), Rect(Point(4, 3), Point(18, 16)));
    EXPECT_EQ(kids[2]->getPosition(), Point(19, 3));
    EXPECT_EQ(kids[3]->getPosition(), Point(3, 19));
}

TEST_F(UIGridLayoutTest, FlowFitsTheColumnsToTheWidthAndCountsTheLines)
{
    const auto layout = grid({100, 200}, 7);
    layout->setCellSize({30, 30});
    layout->setCellSpacing(5);
    layout->setFlow(true);
    // Three cells and two gaps fill the width exactly: 3 x 30 + 2 x 5 = 100. No gap may be counted
    // after the last column, since 100 / 35 would give only 2.
    EXPECT_EQ(layout->getNumColumns(), 3);
    EXPECT_EQ(layout->getNumLines(), 3);
    EXPECT_EQ(kids[3]->getPosition(), Point(0, 35));

    // Narrower than a cell: one column for this update, the counts as they were.
    parent->setWidth(20);
    layout->update();
    EXPECT_EQ(layout->getNumColumns(), 3);
    EXPECT_EQ(kids[1]->getPosition(), Point(0, 35));
}

TEST_F(UIGridLayoutTest, AutoSpacingSpreadsTheColumnsOverTheWidthInBothDirections)
{
    const auto layout = grid({100, 200}, 4);
    layout->setCellSize({30, 30});
    layout->setNumColumns(3);
    layout->setAutoSpacing(true);
    // The free width, 100 - 90, is split over two gaps of 5. Rows get the same gap, so the second
    // one starts at 35.
    EXPECT_EQ(corners(), (std::vector<std::string>{"0,0", "35,0", "70,0", "0,35"}));
    layout->setNumColumns(4);
    EXPECT_EQ(kids[3]->getX(), 3 * 24); // spacing (100 - 120) / 3 = -6: the cells overlap
}

TEST_F(UIGridLayoutTest, NumLinesLimitsThePlacedChildrenByTheStoredCounts)
{
    const auto layout = grid({100, 200}, 8);
    layout->disableUpdates();
    layout->setNumLines(2);
    layout->setNumColumns(3);
    // The 1 x 1 rectangle marks a child as not placed, because a placed one becomes 16 x 16.
    for (const auto& kid : kids)
        kid->setRect(Rect(0, 0, 1, 1));
    layout->enableUpdates();
    layout->update();
    // Two lines of three columns hold six children: kids[5] lands in the third column of the
    // second row, and kids[6] is left alone.
    EXPECT_EQ(kids[5]->getPosition(), Point(32, 16));
    EXPECT_EQ(kids[6]->getRect(), Rect(0, 0, 1, 1));

    // Zero columns place in one column, but the stop test reads 2 x 0: one child only.
    layout->disableUpdates();
    for (const auto& kid : kids)
        kid->setRect(Rect(0, 0, 1, 1));
    layout->enableUpdates();
    // Updates are already enabled here, so the setter itself triggers the placement checked below.
    layout->setNumColumns(0);
    EXPECT_EQ(kids[0]->getRect(), Rect(0, 0, 16, 16));
    EXPECT_EQ(kids[1]->getRect(), Rect(0, 0, 1, 1));
}

TEST_F(UIGridLayoutTest, FitChildrenSetsTheParentsHeightAfterTheDispatcherRuns)
{
    const auto layout = grid({100, 500}, 5);
    layout->setNumColumns(2);
    layout->setCellHeight(20);
    layout->setCellSpacing(4);
    parent->setPaddingTop(3);
    parent->setPaddingBottom(3);
    layout->setFitChildren(true);
    EXPECT_EQ(parent->getHeight(), 500);
    settle();
    // Five children in two columns make three rows: two steps of 20 + 4, a last row without
    // spacing, and 6 of padding, 74 in all.
    EXPECT_EQ(parent->getHeight(), 2 * 24 + 20 + 6);
}

TEST_F(UIGridLayoutTest, DegenerateCountsAndSizesNeitherDivideByZeroNorOverflow)
{
    const auto layout = grid({100, 100}, 3);
    // A cell plus its spacing of nothing: one column.
    layout->setCellWidth(5);
    layout->setCellSpacing(-5);
    layout->setFlow(true);
    // The step across is 5 - 5 = 0, which flow must not divide by; the step down is 16 - 5 = 11.
    EXPECT_EQ(corners(), (std::vector<std::string>{"0,0", "0,11", "0,22"}));

    layout->setFlow(false);
    layout->setNumColumns(INT_MAX);
    layout->setNumLines(INT_MAX);
    layout->setCellSize({INT_MAX, INT_MAX});
    layout->setCellSpacing(INT_MAX);
    layout->setAutoSpacing(true);
    layout->setFitChildren(true);
    settle();
    for (const auto& kid : kids)
        EXPECT_LE(kid->getRect().right(), kMaxUiCoordinate);
    layout->setNumColumns(-3);
    layout->setNumLines(-1);
    settle();
    EXPECT_EQ(kids[2]->getY(), kids[1]->getY()); // far below: clamped alike
}

} // namespace
