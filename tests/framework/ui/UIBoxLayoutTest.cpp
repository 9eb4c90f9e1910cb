/*
 * Checks how horizontal and vertical box layouts place children along a line, size them across it
 * and fit the parent to them. Most tests build a parent with a row of children through one helper,
 * change margins, padding or alignment, and compare exact pixels. Placing happens when the layout
 * updates, while fitting the parent waits for the dispatcher, so tests of fitting must settle
 * before they read its size. The last test applies long random sequences of changes and compares a
 * long-lived layout with a freshly made one.
 */
#include "UITestFixture.h"

#include "framework/ui/UIHorizontalLayout.h"
#include "framework/ui/UIVerticalLayout.h"

#include <functional>
#include <random>
#include <utility>

namespace {

class UIBoxLayoutTest : public UITest
{
protected:
    /// A parent at (0, 0) of the size, with the layout, and children of the given sizes.
    template <typename Layout> std::shared_ptr<Layout> lineUp(const Size& size, const std::vector<Size>& children)
    {
        // Children are appended to kids without clearing it, so a test that calls this more than
        // once has to empty kids itself.
        parent = child(g_ui.getRootWidget(), "parent", Rect(Point(0, 0), size));
        auto layout = std::make_shared<Layout>(parent);
        parent->setLayout(layout);
        // With updates off, inserting the children places nothing; enabling them again places the
        // whole line, and settle runs what was queued.
        layout->disableUpdates();
        for (size_t i = 0; i < children.size(); ++i)
            kids.push_back(child(parent, "kid" + std::to_string(i), Rect(Point(0, 0), children[i])));
        layout->enableUpdates();
        settle();
        return layout;
    }

    std::vector<int> lefts() const
    {
        std::vector<int> xs;
        for (const auto& kid : kids)
            xs.push_back(kid->getX());
        return xs;
    }

    std::shared_ptr<RecordingWidget> parent;
    std::vector<std::shared_ptr<RecordingWidget>> kids;
};

// Each position is the previous one plus width and spacing: 4, then 4 + 10 + 2 = 16, then 16 + 20
// + 2 = 38. With margins 3 and 1 on the middle child, it moves to 19 and the last one to 19 + 20 +
// 1 + 2 = 42.
TEST_F(UIBoxLayoutTest, AHorizontalLineTakesEachVisibleChildsWidthMarginsAndTheSpacing)
{
    const auto layout = lineUp<UIHorizontalLayout>({200, 30}, {{10, 5}, {20, 5}, {30, 5}});
    parent->setPaddingLeft(4);
    parent->setPaddingRight(6);
    layout->setSpacing(2);
    EXPECT_EQ(lefts(), (std::vector<int>{4, 16, 38}));

    // An invisible child takes no room and no spacing.
    kids[1]->hide();
    layout->update();
    EXPECT_EQ(kids[2]->getX(), 16);
    kids[1]->show();

    kids[1]->setMarginLeft(3);
    kids[1]->setMarginRight(1);
    layout->update();
    EXPECT_EQ(lefts(), (std::vector<int>{4, 19, 42}));
}

TEST_F(UIBoxLayoutTest, ChildrenArePlacedAsTheListStoodWhenTheUpdateBegan)
{
    /// A widget that runs a task when its own layout updates, as a script's handler might.
    class Meddling : public UIWidget
    {
    public:
        void onLayoutUpdate() override
        {
            // The task is taken out before it runs, so another layout update set off by the task
            // itself does not run it a second time.
            if (task)
                std::exchange(task, nullptr)();
        }
        std::function<void()> task;
    };
    const auto layout = lineUp<UIHorizontalLayout>({100, 20}, {{10, 10}, {10, 10}});
    const auto meddling = std::make_shared<Meddling>();
    meddling->resize(10, 10);
    // Child indexes start at 1, so this puts the widget between the two kids. It is not in kids,
    // which is why lefts reports only 0 and 20.
    parent->insertChild(2, meddling);
    layout->update();
    meddling->setLayout(std::make_shared<UIHorizontalLayout>(meddling));
    EXPECT_EQ(lefts(), (std::vector<int>{0, 20}));
    EXPECT_EQ(meddling->getX(), 10);

    // The first child stays, the second moves, and its handler takes the last one out and lets it go:
    // the update goes on over the list it began with, the last child included.
    std::weak_ptr<UIWidget> last = kids[1];
    // Both owners let go here: the parent's child list and the test's own vector. From then on
    // only references taken by the update or its events keep the widget alive.
    meddling->task = [this] {
        parent->removeChild(kids[1]);
        kids.pop_back();
    };
    // Changing the margin places the line at once, which runs the task in the middle of that
    // update. The widget moves to 10 + 5 = 15, and the child after it to 15 + 10 = 25.
    meddling->setMarginLeft(5);
    EXPECT_EQ(meddling->getX(), 15);
    ASSERT_FALSE(last.expired()); // its geometry event holds it
    EXPECT_EQ(last.lock()->getX(), 25);
    EXPECT_EQ(parent->getChildCount(), 2);
    settle();
    // Once the queued events have been delivered, nothing may still own the removed child; a
    // layout that held on to it would fail here.
    EXPECT_TRUE(last.expired());
}

TEST_F(UIBoxLayoutTest, AcrossTheLineChildrenStretchUnlessTheyHaveAFixedSize)
{
    const auto layout = lineUp<UIHorizontalLayout>({100, 31}, {{10, 5}, {10, 10}, {10, 10}, {10, 10}});
    kids[0]->setMarginTop(4);
    kids[0]->setMarginBottom(2);
    // The first update stretched them all; a fixed size keeps the size they are given now.
    for (int i = 1; i < 4; ++i) {
        kids[i]->setFixedSize(true);
        kids[i]->setHeight(10);
    }
    kids[2]->setTextAlign(Fw::AlignBottomCenter);
    kids[3]->setTextAlign(Fw::AlignTopLeft);
    kids[3]->setMarginTop(2);
    layout->update();

    // Stretched: 31 - 4 - 2 high, its top at (4 + 2) / 2.
    EXPECT_EQ(kids[0]->getRect(), Rect(0, 3, 10, 25));
    EXPECT_EQ(kids[1]->getY(), 10); // centred: (30 - 9) / 2
    EXPECT_EQ(kids[2]->getRect().top(), 20);
    EXPECT_EQ(kids[2]->getRect().bottom(), 29);
    EXPECT_EQ(kids[3]->getY(), 2);
}

// The line is laid out backwards from the right: the last child spans 79 to 98, and the one before
// it ends 2 pixels of spacing earlier, spanning 67 to 76.
TEST_F(UIBoxLayoutTest, AlignRightStartsFromTheRightEdgeWithTheLastChild)
{
    const auto layout = lineUp<UIHorizontalLayout>({100, 20}, {{10, 5}, {20, 5}});
    layout->setSpacing(2);
    layout->setAlignRight(true);
    EXPECT_EQ(kids[1]->getRect().left(), 79);
    EXPECT_EQ(kids[1]->getRect().right(), 98);
    EXPECT_EQ(kids[0]->getRect().left(), 67);
    EXPECT_EQ(kids[0]->getRect().right(), 76);

    layout->setFitChildren(true);
    settle();
    EXPECT_EQ(parent->getWidth(), 10 + 2 + 20);
}

TEST_F(UIBoxLayoutTest, FitChildrenResizesTheParentOnlyAfterTheDispatcherRuns)
{
    const auto layout = lineUp<UIVerticalLayout>({50, 200}, {{10, 10}, {10, 20}, {10, 30}});
    parent->setPaddingTop(4);
    parent->setPaddingBottom(6);
    layout->setSpacing(2);
    // Throws away the events of the set-up, so that the list read below holds only what
    // setFitChildren causes.
    takeEvents();
    layout->setFitChildren(true);
    // The parent must not change size inside the call; the new height of 74 arrives only with
    // settle.
    EXPECT_EQ(parent->getHeight(), 200);
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"parent: layout"});
    settle();
    EXPECT_EQ(parent->getHeight(), 10 + 2 + 20 + 2 + 30 + 4 + 6);

    // With no visible child the parent keeps its padding less one spacing.
    for (const auto& kid : kids)
        kid->hide();
    layout->update();
    settle();
    EXPECT_EQ(parent->getHeight(), 4 + 6 - 2);
}

TEST_F(UIBoxLayoutTest, FitChildrenTakesANegativeMarginAsLessRoomFromEitherEnd)
{
    // Two children 10 and 20 long, 2 apart, each with the margin before it: the parent becomes
    // 10 + 20 + 2 and twice the margin long, whichever end the line starts from.
    const struct
    {
        bool vertical;
        bool fromTheEnd;
        int margin;
    } cases[] = {{false, false, -1}, {false, true, -3}, {true, false, -1}, {true, true, -3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "vertical " << c.vertical << ", from the end " << c.fromTheEnd);
        // The helper appends, so kids of the previous case would otherwise still be there and get
        // this case's margins. The variable parent is simply replaced by the new one.
        kids.clear();
        std::shared_ptr<UIBoxLayout> layout;
        if (c.vertical) {
            // Sizes are swapped against the horizontal case, so the lengths along the line are 10
            // and 20 both times.
            const auto vertical = lineUp<UIVerticalLayout>({30, 200}, {{5, 10}, {5, 20}});
            vertical->setAlignBottom(c.fromTheEnd);
            layout = vertical;
        } else {
            const auto horizontal = lineUp<UIHorizontalLayout>({200, 30}, {{10, 5}, {20, 5}});
            horizontal->setAlignRight(c.fromTheEnd);
            layout = horizontal;
        }
        for (const auto& kid : kids)
            c.vertical ? kid->setMarginTop(c.margin) : kid->setMarginLeft(c.margin);
        layout->setSpacing(2);
        layout->setFitChildren(true);
        settle();
        // With a margin of -3 this is 32 - 6 = 26; a layout that ignored negative margins or
        // clamped them to zero would give 32.
        EXPECT_EQ(c.vertical ? parent->getHeight() : parent->getWidth(), 10 + 20 + 2 + 2 * c.margin);
    }
}

TEST_F(UIBoxLayoutTest, AVerticalLineHasNoRightAlignmentAcrossIt)
{
    const auto layout = lineUp<UIVerticalLayout>({31, 100}, {{10, 10}, {10, 10}, {10, 10}, {8, 10}});
    for (const auto& kid : kids) {
        kid->setFixedSize(true);
        // The first placing may have stretched the children across the line, so each width is set
        // again after the size is fixed.
        kid->setWidth(kid == kids[3] ? 8 : 10);
    }
    kids[1]->setTextAlign(Fw::AlignLeftCenter);
    kids[1]->setMarginLeft(3);
    kids[2]->setTextAlign(Fw::AlignRightCenter);
    kids[3]->setMarginRight(4);
    layout->update();
    // The parent's last column is 30, so a child 10 wide is centred at (30 - 9) / 2 = 10. The
    // child with right alignment gets the same 10, while left alignment puts its child at the
    // margin, 3.
    EXPECT_EQ(kids[0]->getX(), 10);
    EXPECT_EQ(kids[1]->getX(), 3);
    EXPECT_EQ(kids[2]->getX(), 10);
    EXPECT_EQ(kids[3]->getX(), 9); // (30 - 4 - 7) / 2
    EXPECT_EQ(kids[3]->getY(), 30);

    layout->setAlignBottom(true);
    EXPECT_TRUE(layout->isAlignBottom());
    EXPECT_EQ(kids[3]->getRect().bottom(), 98);
}

// Margin, width and spacing are each the largest int, so adding any two of them as plain ints
// would overflow, which is undefined behaviour. The results have to be held at the coordinate
// limit, for the parent being fitted as well as for the child.
TEST_F(UIBoxLayoutTest, HugeSizesAndMarginsStayInsideTheCoordinateRange)
{
    const auto layout = lineUp<UIHorizontalLayout>({100, 20}, {{10, 5}, {10, 5}});
    kids[0]->setMarginLeft(2147483647);
    kids[1]->setWidth(2147483647);
    layout->setSpacing(2147483647);
    layout->setFitChildren(true);
    settle();
    EXPECT_LE(kids[1]->getRect().right(), kMaxUiCoordinate);
    EXPECT_LE(parent->getRect().right(), kMaxUiCoordinate);
}

/// Two alike lines take the same random changes, one after another. The first keeps its layout all
/// along, which passes over the children its last placing left in place; the second gets a fresh
/// layout after each change, which knows nothing of earlier placings. Both must place alike.
template <typename Layout> void changeAlikeLines(const std::function<void(Layout&, bool)>& setAlign, unsigned seed)
{
    // A fixed seed makes a failing step repeatable. The standard fixes the output of mt19937 but
    // not that of its distributions, hence the plain remainder in pick.
    std::mt19937 random(seed);
    // Gives 0 to count - 1. The count must not be zero, since it is the divisor.
    const auto pick = [&random](int count) { return int(random() % unsigned(count)); };
    struct Line
    {
        UIWidgetPtr parent;
        std::shared_ptr<Layout> layout;
    };
    Line lines[2];
    for (Line& line : lines) {
        line.parent = std::make_shared<UIWidget>();
        g_ui.getRootWidget()->addChild(line.parent);
        line.parent->setRect(Rect(0, 0, 120, 60));
        line.layout = std::make_shared<Layout>(line.parent);
        line.parent->setLayout(line.layout);
    }
    // Called once per line, so the two lines get separate widgets of equal size.
    const auto newChild = [](int width, int height) {
        const auto widget = std::make_shared<UIWidget>();
        widget->resize(width, height);
        return widget;
    };
    int spacing = 0;
    bool aligned = false;
    for (int step = 0; step < 400; ++step) {
        // Read from the first line only; both lines go through the same changes and so have the
        // same number of children.
        const int count = lines[0].parent->getChildCount();
        // An empty line can only gain a child, so the other changes may rely on having one to work
        // on.
        const int op = count == 0 ? 0 : pick(13);
        const int index = count == 0 ? 1 : 1 + pick(count);
        // All numbers are drawn before the loop over the lines. Drawing inside it would give the
        // two lines different changes and make the comparison meaningless.
        const int a = pick(30) + 1;
        const int b = pick(30) + 1;
        const int side = pick(4);
        // Spacing and alignment are kept outside the layouts, because the second line's layout is
        // thrown away after each step and its successor must be given the same settings.
        if (op == 11)
            spacing = a % 4;
        else if (op == 12 && side == 0)
            aligned = !aligned;
        for (Line& line : lines) {
            const UIWidgetPtr kid = count == 0 ? nullptr : line.parent->getChildByIndex(index);
            switch (op) {
            case 0:
                line.parent->addChild(newChild(a, b));
                break;
            case 1:
                line.parent->insertChild(index, newChild(a, b));
                break;
            case 2:
                // A child freed and another made in its place, maybe at its very address.
                kid->destroy();
                line.parent->insertChild(index, newChild(a, b));
                break;
            case 3:
                kid->destroy();
                break;
            case 4:
                // The target lies in 1 to count and may be the child's present place, so moves
                // that change nothing are covered too.
                line.parent->moveChildToIndex(kid, 1 + (a % count));
                break;
            case 5:
                kid->resize(a, b);
                break;
            case 6: {
                const int margin = a % 5;
                side == 0   ? kid->setMarginLeft(margin)
                : side == 1 ? kid->setMarginTop(margin)
                : side == 2 ? kid->setMarginRight(margin)
                            : kid->setMarginBottom(margin);
                break;
            }
            case 7:
                kid->setVisible(!kid->isExplicitlyVisible());
                break;
            case 8:
                kid->setFixedSize(!kid->isFixedSize());
                break;
            case 9: {
                // One entry for each value of side, 0 to 3.
                constexpr Fw::AlignmentFlag kAligns[] = {Fw::AlignTopLeft, Fw::AlignBottomCenter, Fw::AlignCenter,
                                                         Fw::AlignRightCenter};
                kid->setTextAlign(kAligns[side]);
                break;
            }
            case 10:
                line.parent->setPadding(a % 6);
                break;
            case 11:
                line.layout->setSpacing(spacing);
                break;
            case 12:
                // Tests the same side as the toggle above. The other three values resize the
                // parent to between 81 and 110 by 41 and 70.
                if (side == 0) {
                    setAlign(*line.layout, aligned);
                } else {
                    line.parent->resize(80 + a, 40 + b);
                }
                break;
            }
        }
        // Runs deferred work first, so both lines are compared in a settled state.
        g_dispatcher.poll();
        // Some changes ask their parent for no placing: the next one must see them all the same.
        lines[0].layout->update();
        auto fresh = std::make_shared<Layout>(lines[1].parent);
        // Configured before it is attached, so the placing that follows uses the right spacing and
        // alignment from the start.
        fresh->setSpacing(spacing);
        setAlign(*fresh, aligned);
        lines[1].parent->setLayout(fresh);
        lines[1].layout = fresh;
        // A failed ASSERT returns from this helper only, so the caller still goes on to its next
        // run.
        for (int i = 1; i <= lines[0].parent->getChildCount(); ++i)
            ASSERT_EQ(lines[0].parent->getChildByIndex(i)->getRect(), lines[1].parent->getChildByIndex(i)->getRect())
                << "child " << i << " after step " << step << " (change " << op << ")";
    }
}

TEST_F(UIBoxLayoutTest, AfterAnyChangeTheChildrenArePlacedAsAFreshLayoutWouldPlaceThem)
{
    // The two layouts name their alignment switch differently, so it is passed in as a function.
    changeAlikeLines<UIHorizontalLayout>([](UIHorizontalLayout& layout, bool on) { layout.setAlignRight(on); }, 7);
    changeAlikeLines<UIVerticalLayout>([](UIVerticalLayout& layout, bool on) { layout.setAlignBottom(on); }, 11);
}

} // namespace
