/*
 * Checks the widget tree: adding, inserting, moving, removing and destroying children, and finding
 * them by id, index or position. Tests name widgets through ids, and compare whole lists of ids so
 * that a wrong order shows as well as a wrong member. Child positions count from 1, and negative
 * ones count from the end. Refused operations log a message and must leave the tree as it was, so
 * tests check the log and the tree together. Handlers may change the tree while an operation on it
 * is running.
 */
#include "UITestFixture.h"

#include "framework/ui/UILayout.h"

namespace {

/// Runs a hook when it gains or loses the focus, as a script's "onFocusChange" would.
class FocusHookWidget : public UIWidget
{
public:
    void onFocusChange(bool focused, Fw::FocusReason) override
    {
        // Calling an empty std::function throws, so the check lets a test run without a hook or
        // clear it with nullptr.
        if (hook)
            hook(focused);
    }
    std::function<void(bool)> hook;
};

class UIWidgetTreeTest : public UITest
{
protected:
    std::vector<std::string> ids(const UIWidgetList& widgets)
    {
        std::vector<std::string> result;
        for (const UIWidgetPtr& widget : widgets)
            result.push_back(widget->getId());
        return result;
    }
    /// first, middle, last and alternate of each child, as "FMLA" with dashes for clear bits.
    std::vector<std::string> indexStates(const UIWidgetPtr& parent)
    {
        std::vector<std::string> result;
        for (const UIWidgetPtr& child : parent->getChildren())
            result.push_back(std::string(child->isFirst() ? "F" : "-") + (child->isMiddle() ? "M" : "-") +
                             (child->isLast() ? "L" : "-") + (child->isAlternate() ? "A" : "-"));
        return result;
    }
};

TEST_F(UIWidgetTreeTest, DefaultIdsCountEveryWidgetConstructed)
{
    const auto first = std::make_shared<UIWidget>();
    const auto second = std::make_shared<UIWidget>();
    // Widgets built by earlier tests and the fixture have already used up numbers, so the test
    // reads the first number and expects the next one to follow. The prefix "widget" is 6
    // characters long.
    const int a = std::stoi(first->getId().substr(6));
    EXPECT_EQ(first->getId().substr(0, 6), "widget");
    EXPECT_EQ(second->getId(), "widget" + std::to_string(a + 1));
    EXPECT_EQ(g_ui.getRootWidget()->getId(), "root");
}

TEST_F(UIWidgetTreeTest, RefusedAddsAndInsertsLogAndLeaveTheTreeAlone)
{
    const UIWidgetPtr root = g_ui.getRootWidget();
    const auto held = child(root, "held");
    const auto dead = make("dead");
    // The local pointer keeps the object alive after destroy(), so a destroyed widget can still be
    // offered to the tree.
    dead->destroy();

    struct Case
    {
        std::function<void()> call;
        const char* message;
    };
    // The calls are wrapped in lambdas so that each runs in the loop, with its own message and the
    // tree checked straight after it.
    const Case cases[] = {
        {[&] { root->addChild(nullptr); }, "attempt to add a null child into a UIWidget"},
        {[&] { root->addChild(dead); }, "attemp to add a destroyed child into a UIWidget"},
        {[&] { root->addChild(held); }, "attempt to add a child again into a UIWidget"},
        {[&] { root->insertChild(1, nullptr); }, "attempt to insert a null child into a UIWidget"},
        {[&] { root->insertChild(1, held); }, "attempt to insert a child again into a UIWidget"},
        {[&] { root->removeChild(dead); }, "attempt to remove an unknown child from a UIWidget"},
    };
    for (const Case& c : cases) {
        c.call();
        EXPECT_TRUE(loggedContaining(c.message)) << c.message;
        // held must remain the sole child after each call: not doubled by the repeated add, not
        // lost by the insert, and not joined by dead.
        EXPECT_EQ(ids(root->getChildren()), std::vector<std::string>{"held"}) << c.message;
    }
}

TEST_F(UIWidgetTreeTest, AWidgetIsNeverPutUnderItselfOrItsDescendants)
{
    // The chain root, a, b, c gives a depth to each refusal: a into itself, into its child b, and
    // into its grandchild c.
    const UIWidgetPtr root = g_ui.getRootWidget();
    const auto a = child(root, "a");
    const auto b = child(a, "b");
    const auto c = child(b, "c");
    const char* message = "attempt to add a widget into itself or one of its descendants";

    struct Case
    {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"a:addChild(a)", [&] { a->addChild(a); }},
        {"b:addChild(a)", [&] { b->addChild(a); }},
        {"c:addChild(a)", [&] { c->addChild(a); }},
        {"a:insertChild(1, a)", [&] { a->insertChild(1, a); }},
        {"c:insertChild(-1, a)", [&] { c->insertChild(-1, a); }},
        {"a:setParent(a)", [&] { a->setParent(a); }},
        {"a:setParent(c)", [&] { a->setParent(c); }},
    };
    size_t refusals = 0;
    for (const Case& refused : cases) {
        refused.call();
        // The counter is raised before the comparison, so each call has to log the message exactly
        // once. This also covers setParent(), which must be refused in the same way as a direct
        // add.
        EXPECT_EQ(countLogged(message), ++refusals) << refused.name;
        // a must still be under the root: the refusal has to come before a is taken out of its old
        // parent, or it would be left without one.
        EXPECT_EQ(a->getParent(), root) << refused.name;
        EXPECT_EQ(ids(a->getChildren()), std::vector<std::string>{"b"}) << refused.name;
        EXPECT_EQ(ids(b->getChildren()), std::vector<std::string>{"c"}) << refused.name;
        EXPECT_FALSE(c->hasChildren()) << refused.name;
        EXPECT_EQ(c->getRootParent(), root) << refused.name;
    }

    // Moving a descendant up, past its parent, is an ordinary move.
    a->addChild(c);
    EXPECT_EQ(ids(a->getChildren()), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(countLogged(message), refusals);
}

TEST_F(UIWidgetTreeTest, AddingAChildOfAnotherWidgetMovesIt)
{
    const UIWidgetPtr root = g_ui.getRootWidget();
    const auto a = child(root, "a");
    const auto b = child(root, "b");
    const auto c = child(a, "c");
    // No removal is needed first: addChild() takes c out of a itself, so c never has two parents.
    b->addChild(c);
    EXPECT_FALSE(a->hasChild(c));
    EXPECT_EQ(c->getParent(), b);
    EXPECT_EQ(b->getLastChild(), c);
    // A layout was made for each parent and knows the child.
    ASSERT_TRUE(b->getLayout());
    EXPECT_TRUE(b->getLayout()->isUIAnchorLayout());

    // A null parent simply detaches the widget.
    c->setParent(nullptr);
    EXPECT_FALSE(b->hasChild(c));
    EXPECT_FALSE(c->getParent());
}

TEST_F(UIWidgetTreeTest, InsertPositionsCountFromTheEndAndClamp)
{
    const struct
    {
        int index;
        int position;
    } cases[] = {{0, 4}, {-1, 3}, {10, 4}, {-10, 1}, {1, 1}, {2, 2}, {3, 3}};
    for (const auto& c : cases) {
        const UIWidgetPtr parent = child(g_ui.getRootWidget(), "parent");
        for (const char* name : {"a", "b", "c"})
            child(parent, name);
        const auto inserted = make("new");
        parent->insertChild(c.index, inserted);
        EXPECT_EQ(parent->getChildIndex(inserted), c.position) << "index " << c.index;
        EXPECT_EQ(parent->getChildCount(), 4);
        // A fresh parent for each case keeps the child count at three before the insert, and
        // destroying it leaves the root empty for the next round.
        parent->destroy();
    }
}

TEST_F(UIWidgetTreeTest, ChildrenByIndex)
{
    const UIWidgetPtr parent = g_ui.getRootWidget();
    // An empty parent gives null for both directions instead of reading past its list.
    EXPECT_FALSE(parent->getChildByIndex(1));
    EXPECT_FALSE(parent->getChildByIndex(-1));
    for (const char* name : {"a", "b", "c"})
        child(parent, name);
    const struct
    {
        int index;
        const char* id;
    } cases[] = {{1, "a"}, {3, "c"}, {-1, "c"}, {-3, "a"}, {0, nullptr}, {4, nullptr}, {-4, nullptr}};
    for (const auto& c : cases) {
        const UIWidgetPtr found = parent->getChildByIndex(c.index);
        EXPECT_EQ(found ? found->getId() : "none", c.id ? c.id : "none") << c.index;
    }
    EXPECT_EQ(parent->getChildAfter(parent->getChildById("b"))->getId(), "c");
    EXPECT_FALSE(parent->getChildAfter(parent->getChildById("c")));
    EXPECT_FALSE(parent->getChildBefore(parent->getChildById("a")));
    // A widget that is not a child has index -1, which must not be passed on as a position, since
    // there -1 means the last child.
    EXPECT_EQ(parent->getChildIndex(make("stranger")), -1);
}

TEST_F(UIWidgetTreeTest, IndexStatesFollowInsertsRemovalsAndBatches)
{
    const UIWidgetPtr parent = child(g_ui.getRootWidget(), "parent");
    const auto a = child(parent, "a");
    // An only child is first and last at once, and not middle. Alternate marks the odd positions,
    // so it is set here too.
    EXPECT_EQ(indexStates(parent), (std::vector<std::string>{"F-LA"}));
    child(parent, "b");
    child(parent, "c");
    EXPECT_EQ(indexStates(parent), (std::vector<std::string>{"F--A", "-M--", "--LA"}));

    parent->insertChild(1, make("front"));
    // The insert moves each child one place on, which flips its alternate bit: a goes from 1 to 2,
    // and c from 3 to 4.
    EXPECT_EQ(indexStates(parent), (std::vector<std::string>{"F--A", "-M--", "-M-A", "--L-"}));

    parent->removeChild(parent->getChildById("front"));
    parent->removeChild(a);
    EXPECT_EQ(indexStates(parent), (std::vector<std::string>{"F--A", "--L-"}));
    // A removed widget loses its position bits, so styles tied to them do not stay on outside the
    // parent.
    EXPECT_FALSE(a->isFirst() || a->isLast() || a->isAlternate());

    // Inside a batch the bits change only when the batch ends.
    child(parent, "d");
    parent->beginBatchUpdate();
    parent->removeChild(parent->getChildById("b"));
    // b is gone from the list, but c and d still show the bits of their old places 2 and 3. Ending
    // the batch renumbers them as 1 and 2.
    EXPECT_EQ(indexStates(parent), (std::vector<std::string>{"-M--", "--LA"}));
    parent->endBatchUpdate();
    EXPECT_EQ(indexStates(parent), (std::vector<std::string>{"F--A", "--L-"}));
}

TEST_F(UIWidgetTreeTest, MovesRaisesAndLowers)
{
    const UIWidgetPtr parent = g_ui.getRootWidget();
    const auto a = child(parent, "a");
    const auto b = child(parent, "b");
    const auto c = child(parent, "c");

    // Valid targets run from 1 to the number of children. 0 and 4 are just outside that range and
    // are logged without a move.
    parent->moveChildToIndex(a, 0);
    EXPECT_TRUE(loggedContaining("moving a to index 0 on root"));
    parent->moveChildToIndex(a, 4);
    EXPECT_TRUE(loggedContaining("moving a to index 4 on root"));
    EXPECT_EQ(ids(parent->getChildren()), (std::vector<std::string>{"a", "b", "c"}));

    // The target is the place the child has after the move: a goes to 3 and ends last, then to 2
    // and stands between b and c.
    parent->moveChildToIndex(a, 3);
    EXPECT_EQ(ids(parent->getChildren()), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_TRUE(a->isLast());
    parent->moveChildToIndex(a, 2);
    EXPECT_EQ(ids(parent->getChildren()), (std::vector<std::string>{"b", "a", "c"}));

    // Raising moves a child to the end of the list and lowering moves it to the front. The end is
    // the top, as position lookups prefer later children.
    b->raise();
    EXPECT_EQ(ids(parent->getChildren()), (std::vector<std::string>{"a", "c", "b"}));
    b->lower();
    EXPECT_EQ(ids(parent->getChildren()), (std::vector<std::string>{"b", "a", "c"}));
    parent->raiseChild(make("stranger"));
    EXPECT_TRUE(loggedContaining("cannot find child"));
    EXPECT_TRUE(b->isFirst());
}

TEST_F(UIWidgetTreeTest, LookupsByIdWalkTheTreeInTheirOrder)
{
    const UIWidgetPtr root = g_ui.getRootWidget();
    const auto a = child(root, "a");
    // Two widgets share the id "target", one three levels down in a and one directly under the
    // root, so that the lookups have to choose.
    const auto deep = child(child(a, "a1"), "target");
    const auto b = child(root, "b");
    const auto direct = child(b, "x");
    child(root, "target");

    // Each level prefers its own children over deeper matches in earlier branches.
    EXPECT_EQ(root->recursiveGetChildById("target")->getParent(), root);
    EXPECT_EQ(a->recursiveGetChildById("target"), deep);
    // The upward lookup tests the direct children of each ancestor and does not go down other
    // branches. b is a child of the root and is found; x lies under b and is not.
    EXPECT_EQ(deep->backwardsGetWidgetById("x"), nullptr);
    EXPECT_EQ(deep->backwardsGetWidgetById("b"), b);
    EXPECT_EQ(deep->getRootParent(), root);
    EXPECT_EQ(ids(a->recursiveGetChildren()), (std::vector<std::string>{"target", "a1"}));
    // Siblings keep their order, but descendants come before the widget that holds them, so target
    // precedes a1 and a1 precedes a.
    EXPECT_EQ(ids(root->recursiveGetChildren()), (std::vector<std::string>{"target", "a1", "a", "x", "b", "target"}));
    EXPECT_EQ(direct->getRootParent(), root);
}

TEST_F(UIWidgetTreeTest, PositionLookupsSkipHiddenChildrenAndPhantomsWhenAsked)
{
    const UIWidgetPtr root = g_ui.getRootWidget();
    root->setRect(Rect(0, 0, 100, 100));
    const auto button = child(root, "button", Rect(10, 10, 50, 20));
    // Both widgets cover the same area. label is added later and so lies on top, which makes the
    // phantom setting the only reason to pass over it.
    const auto label = child(root, "label", Rect(10, 10, 50, 20));
    label->setPhantom(true);
    const Point inside(20, 15);

    // With false the lookup passes over phantoms and reaches the button beneath; with true it
    // takes the topmost widget. The list form includes phantoms and runs from top to bottom.
    EXPECT_EQ(root->recursiveGetChildByPos(inside, false), button);
    EXPECT_EQ(root->recursiveGetChildByPos(inside, true), label);
    EXPECT_EQ(root->getChildByPos(inside), label);
    EXPECT_EQ(ids(root->recursiveGetChildrenByPos(inside)), (std::vector<std::string>{"label", "button"}));

    label->hide();
    button->disable();
    // Being disabled does not take a widget out of position lookups; being hidden does.
    EXPECT_EQ(root->recursiveGetChildByPos(inside, true), button);
    button->hide();
    EXPECT_FALSE(root->recursiveGetChildByPos(inside, true));
    EXPECT_TRUE(root->recursiveGetChildrenByPos(inside).empty());

    // The margin lookup counts the room around a widget.
    button->show();
    button->setMarginLeft(5);
    // The button starts at x 10, so 7 misses it. Its left margin of 5 extends the area to 5, and
    // the margin lookup finds it.
    EXPECT_TRUE(root->recursiveGetChildrenByPos({7, 15}).empty());
    EXPECT_EQ(ids(root->recursiveGetChildrenByMarginPos({7, 15})), std::vector<std::string>{"button"});
}

TEST_F(UIWidgetTreeTest, DestroyDetachesTheSubtreeAndASecondDestroyOnlyWarns)
{
    const UIWidgetPtr root = g_ui.getRootWidget();
    const auto window = child(root, "window");
    const auto panel = child(window, "panel");
    const auto button = child(panel, "button");
    window->focus();

    window->destroy();
    EXPECT_FALSE(root->hasChild(window));
    EXPECT_FALSE(root->getFocusedChild());
    // The local pointers keep the three widgets alive, so their state after destroy() can be read.
    // The whole subtree is taken apart, with no parent, children or layout left on any level.
    for (const UIWidgetPtr& widget : {UIWidgetPtr(window), UIWidgetPtr(panel), UIWidgetPtr(button)}) {
        EXPECT_TRUE(widget->isDestroyed());
        EXPECT_FALSE(widget->getParent());
        EXPECT_EQ(widget->getChildCount(), 0);
        EXPECT_FALSE(widget->getLayout());
        EXPECT_FALSE(widget->isExplicitlyEnabled() || widget->isExplicitlyVisible());
    }

    window->destroy();
    // The second call is noticed through the destroyed state and only logs.
    EXPECT_EQ(countLogged("attempt to destroy widget 'window' two times"), 1u);
    root->addChild(window);
    EXPECT_TRUE(loggedContaining("attemp to add a destroyed child into a UIWidget"));
}

TEST_F(UIWidgetTreeTest, DestroyChildrenTakesEveryChildWithoutPerChildBookkeeping)
{
    const UIWidgetPtr parent = child(g_ui.getRootWidget(), "parent");
    const auto a = child(parent, "a");
    const auto b = child(parent, "b");
    // The focus and a lock are set on different children beforehand, so that leftovers of either
    // kind in the parent would show.
    b->focus();
    parent->lockChild(a);
    parent->destroyChildren();
    EXPECT_EQ(parent->getChildCount(), 0);
    EXPECT_FALSE(parent->getFocusedChild());
    EXPECT_FALSE(parent->isChildLocked(a));
    EXPECT_TRUE(a->isDestroyed() && b->isDestroyed());
    // Layout updates must be on again at the end, or children added later to the same parent would
    // not be laid out.
    EXPECT_FALSE(parent->getLayout()->isUpdateDisabled());
}

TEST_F(UIWidgetTreeTest, AHandlerThatRemovesTheChildDuringItsRemovalLeavesTheOtherChildrenAlone)
{
    // The focus and lock changes that removeChild makes first run handlers, which may take the child
    // out themselves; the outer removal must then find it gone, not erase a child that is not there.
    const UIWidgetPtr parent = child(g_ui.getRootWidget(), "parent");
    const auto a = std::make_shared<FocusHookWidget>();
    const auto b = std::make_shared<FocusHookWidget>();
    const auto c = std::make_shared<FocusHookWidget>();
    for (const auto& [widget, id] : {std::pair{a, "a"}, std::pair{b, "b"}, std::pair{c, "c"}}) {
        widget->setId(id);
        parent->addChild(widget);
    }
    // The flag is ignored, so the same hook serves both a loss and a gain of focus.
    const auto removeC = [&](bool) { parent->removeChild(c); };

    // Losing the focus.
    c->focus();
    c->hook = removeC;
    // Removing c first takes its focus away, which runs the hook, and the inner removeChild()
    // takes c out. When the outer call goes on, c is no longer in the list, and erasing by its old
    // place would hit a or b or run off the end.
    parent->removeChild(c);
    EXPECT_EQ(ids(parent->getChildren()), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(c->getParent());

    // Handing the lock back to the widget that held it before, which takes the focus.
    c->hook = nullptr;
    parent->addChild(c);
    parent->lockChild(b);
    // The next steps leave b holding the older lock without the focus, and c holding the newer
    // lock without being able to take it. Removing c then releases its lock, hands control to b,
    // and focuses b, whose hook removes c in the middle of the outer call. If b kept the focus, it
    // would gain nothing and its hook would not run.
    parent->focusChild(nullptr, Fw::ActiveFocusReason);
    c->setFocusable(false);
    parent->lockChild(c);
    b->hook = removeC;
    parent->removeChild(c);
    EXPECT_EQ(ids(parent->getChildren()), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(c->getParent());
    // The inner removal does not undo the handover: b keeps the focus it gained while c was being
    // removed.
    EXPECT_EQ(parent->getFocusedChild(), UIWidgetPtr(b));

    // The inner call found c and the outer one ends quietly, so neither is reported as a removal
    // of an unknown child.
    EXPECT_FALSE(loggedContaining("attempt to remove an unknown child"));
}

} // namespace
