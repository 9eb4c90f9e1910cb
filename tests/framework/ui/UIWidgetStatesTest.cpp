/*
 * Checks how a widget's states follow from its own flags, its place among its siblings and the
 * state of its ancestors, and how focus, child locks, clicks and key repeats move through the
 * tree. Tests build small trees under the root, change one flag or position, and read the
 * resulting states back. Where the order of handlers matters, they compare the event strings
 * recorded since the last takeEvents(). Focus is kept per parent, so a widget is active only while
 * the chain of focused widgets above it holds too.
 */
#include "UITestFixture.h"

#include "framework/markup/QvMLDocument.h"

namespace {

class UIWidgetStatesTest : public UITest
{
protected:
    /// The focused child's id, or "none".
    static std::string focusedId(const UIWidgetPtr& parent) { return RecordingWidget::idOf(parent->getFocusedChild()); }
};

// Disabled is a computed state that also depends on the ancestors, while the explicit flag belongs
// to the widget alone. That is why enabling the window brings back on and below but not off, which
// was disabled by its own call.
TEST_F(UIWidgetStatesTest, DisablingAWindowDisablesItsSubtreeWithoutTouchingTheirFlags)
{
    const auto window = child(g_ui.getRootWidget(), "window");
    const auto on = child(window, "on");
    const auto off = child(window, "off");
    const auto below = child(on, "below");
    off->disable();
    // Each level has its own focused child, so the whole chain from window to below is focused
    // here to make below active.
    window->focus();
    on->focus();
    below->focus();
    EXPECT_TRUE(below->isActive());

    window->disable();
    for (const UIWidgetPtr& widget : {UIWidgetPtr(window), UIWidgetPtr(on), UIWidgetPtr(off), UIWidgetPtr(below)}) {
        EXPECT_TRUE(widget->isDisabled()) << widget->getId();
        EXPECT_FALSE(widget->isActive()) << widget->getId();
    }
    EXPECT_TRUE(below->isExplicitlyEnabled());

    window->enable();
    EXPECT_TRUE(on->isEnabled());
    EXPECT_TRUE(below->isEnabled());
    // The focus chain survived the disabling, so below is active again without a new focus() call.
    EXPECT_TRUE(below->isActive());
    EXPECT_TRUE(off->isDisabled());
}

TEST_F(UIWidgetStatesTest, AnAddedWidgetTakesEveryStateFromItsNewPlace)
{
    const auto window = child(g_ui.getRootWidget(), "window");
    window->focus();
    const auto first = child(window, "first");
    first->focus();
    EXPECT_TRUE(first->isActive());

    // Added second: last and not alternate, and the first child is no longer last.
    const auto box = make("box");
    // Giving box a child before it is added makes the later checks cover a subtree that arrives
    // whole.
    const auto inner = child(box, "inner");
    window->addChild(box);
    EXPECT_TRUE(box->isLast());
    // As the second of two children box is last, not middle, and its even position makes it not
    // alternate. The focus stays with first.
    EXPECT_FALSE(box->isFirst() || box->isMiddle() || box->isAlternate() || box->isFocused() || box->isActive());
    EXPECT_TRUE(first->isFirst() && first->isAlternate() && !first->isLast());

    // A state that the widget's style tests, changed as it is added, applies the style's section.
    const auto styled = make("styled");
    styled->setStyleFromNode(
        QvMLDocument::parseText("Styled\n  opacity: 1\n  $last:\n    opacity: 0.5\n", "(test)")->children().front());
    window->addChild(styled);
    EXPECT_FLOAT_EQ(styled->getOpacity(), 0.5f);
    // A new last child takes the $last state from styled, so its opacity goes back from 0.5 to the
    // base value 1.
    child(window, "after");
    EXPECT_FLOAT_EQ(styled->getOpacity(), 1.0f);
    EXPECT_TRUE(styled->isMiddle());

    // Under a disabled, hidden parent the added widget's children follow it.
    window->disable();
    window->hide();
    // late is built with its child while still outside the tree, so neither can have picked up the
    // window's state before addChild() runs.
    const auto late = make("late");
    const auto lateInner = child(late, "late inner");
    window->addChild(late);
    EXPECT_TRUE(late->isDisabled() && late->isHidden());
    EXPECT_TRUE(lateInner->isDisabled() && lateInner->isHidden());
    EXPECT_FALSE(inner->isActive());
}

TEST_F(UIWidgetStatesTest, AHiddenAncestorHidesAndIsSkippedByHitTests)
{
    const UIWidgetPtr root = g_ui.getRootWidget();
    root->setRect(Rect(0, 0, 100, 100));
    const auto window = child(root, "window", Rect(0, 0, 100, 100));
    const auto button = child(window, "button", Rect(10, 10, 10, 10));
    window->hide();
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(button->isVisible());
    // Hiding the window leaves the button's own flag set, which is what lets show() bring it back
    // without touching the button.
    EXPECT_TRUE(button->isExplicitlyVisible());
    // The point 15,15 lies within both rects, so the empty result comes from the hidden window
    // alone.
    EXPECT_FALSE(root->recursiveGetChildByPos({15, 15}, true));
    window->show();
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(root->recursiveGetChildByPos({15, 15}, true), button);
}

TEST_F(UIWidgetStatesTest, TheNewlyFocusedChildHearsItBeforeTheOldOne)
{
    const auto parent = child(g_ui.getRootWidget(), "parent");
    const auto a = child(parent, "a");
    const auto b = child(parent, "b");
    parent->focusChild(a, Fw::KeyboardFocusReason);
    takeEvents();
    parent->focusChild(b, Fw::MouseFocusReason);
    // The order is a contract for handlers: b hears of its gain first, then a of its loss, and the
    // parent comes last with the new child before the old.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"b: focus 0", "a: unfocus 0", "parent: child focus b a"}));
    EXPECT_TRUE(b->isFocused());
    EXPECT_FALSE(a->isFocused());
    EXPECT_EQ(b->getLastFocusReason(), Fw::MouseFocusReason);

    // A widget that is not a child of the parent is refused with a log message, and the focus
    // stays where it was.
    parent->focusChild(make("stranger"), Fw::MouseFocusReason);
    EXPECT_TRUE(loggedContaining("attempt to focus an unknown child in a UIWidget"));
    EXPECT_EQ(focusedId(parent), "b");
}

TEST_F(UIWidgetStatesTest, KeyboardNavigationSkipsNonCandidatesAndRotatesOnlyWhenAsked)
{
    // b is disabled in each case, so a and c are the only candidates. Without rotation a walk that
    // runs off the end keeps the current focus; with it, c leads on to a. With nothing focused,
    // next begins at the first candidate and previous at the last.
    const struct
    {
        const char* focused;
        bool next;
        bool rotate;
        const char* expected;
    } cases[] = {
        {"a", true, true, "c"},      {"c", true, true, "a"},       {"c", true, false, "c"},  {"a", true, false, "c"},
        {"c", false, true, "a"},     {"a", false, true, "c"},      {"a", false, false, "a"}, {"c", false, false, "a"},
        {nullptr, true, false, "a"}, {nullptr, false, false, "c"},
    };
    for (const auto& c : cases) {
        const auto parent = child(g_ui.getRootWidget(), "parent");
        // Without this policy the parent could focus a child by itself as the children are added,
        // and the starting focus must come from the table alone.
        parent->setAutoFocusPolicy(Fw::AutoFocusNone);
        child(parent, "a");
        child(parent, "b")->disable();
        child(parent, "c");
        // A null child clears the focus, which sets up the two cases that start from none.
        parent->focusChild(c.focused ? parent->getChildById(c.focused) : nullptr, Fw::ActiveFocusReason);
        if (c.next)
            parent->focusNextChild(Fw::KeyboardFocusReason, c.rotate);
        else
            parent->focusPreviousChild(Fw::KeyboardFocusReason, c.rotate);
        EXPECT_EQ(focusedId(parent), c.expected)
            << (c.focused ? c.focused : "none") << (c.next ? " next" : " previous") << (c.rotate ? " rotate" : "");
        parent->destroy();
    }
}

TEST_F(UIWidgetStatesTest, LosingTheFocusedChildFocusesThePreviousCandidate)
{
    const auto parent = child(g_ui.getRootWidget(), "parent");
    child(parent, "a");
    const auto b = child(parent, "b");
    child(parent, "c");
    const auto d = child(parent, "d");
    b->focus();
    parent->removeChild(b);
    // Nothing is focused when the walk starts, so it starts from the last child.
    EXPECT_EQ(focusedId(parent), "d");
    EXPECT_FALSE(b->isFocused());

    // Hiding it or making it unfocusable moves the focus back, rotating, whatever the policy.
    parent->setAutoFocusPolicy(Fw::AutoFocusNone);
    d->hide();
    EXPECT_EQ(focusedId(parent), "c");
    parent->getChildById("c")->setFocusable(false);
    // b has left the parent, so the candidate before c is a.
    EXPECT_EQ(focusedId(parent), "a");
}

TEST_F(UIWidgetStatesTest, LocksStackAndReleasingTheLastEnablesEveryChild)
{
    const auto parent = child(g_ui.getRootWidget(), "parent");
    const auto a = child(parent, "a");
    const auto b = child(parent, "b");
    const auto c = child(parent, "c");
    // c is disabled by its own call before any lock, to show what releasing the last lock does to
    // such a child.
    c->disable();

    parent->lockChild(a);
    parent->lockChild(b);
    // Only the newest lock counts: locking b enables and focuses it and disables a, although a is
    // still on the stack.
    EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(a->isDisabled());
    EXPECT_EQ(focusedId(parent), "b");

    parent->unlockChild(b);
    // Releasing the top lock hands control back to a, which is enabled and focused again.
    EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(b->isDisabled());
    EXPECT_TRUE(c->isDisabled());
    EXPECT_EQ(focusedId(parent), "a");

    parent->unlockChild(a);
    // Releasing the last lock does not restore earlier flags: c ends up enabled although it was
    // disabled before the first lock.
    EXPECT_TRUE(a->isEnabled() && b->isEnabled() && c->isEnabled());

    parent->lockChild(make("stranger"));
    EXPECT_TRUE(loggedContaining("cannot find child"));
}

TEST_F(UIWidgetStatesTest, DoubleClicksNeedTwoLeftPressesWithin200Milliseconds)
{
    const auto widget = child(g_ui.getRootWidget(), "w");
    // Time passes before the press, so each number is the gap since the previous press and not a
    // time from the start.
    const auto press = [&](int afterMillis, Fw::MouseButton button = Fw::MouseLeftButton, Point pos = {1, 1}) {
        advance(afterMillis);
        widget->onMousePress(pos, button);
    };

    press(0);
    press(150);
    // The second press comes 150 ms after the first and counts as a double click. As nobody
    // handles that, the same press is then reported as a plain press too.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"w: press 1,1", "w: double click 1,1", "w: press 1,1"}));
    press(100); // the unhandled double click closed the window
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"w: press 1,1"});

    widget->handleDoubleClick = true;
    press(150, Fw::MouseLeftButton, {2, 2});
    press(40, Fw::MouseLeftButton, {3, 3}); // handled: the window stays open from the first press
    // The press at 1,1 opened the window; the next two come 150 and 150 + 40 = 190 ms after it,
    // both below 200. Being handled, neither is reported as a plain press nor stored as the last
    // click position.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"w: double click 2,2", "w: double click 3,3"}));
    EXPECT_EQ(widget->getLastClickPosition(), Point(1, 1));

    // Both gaps exceed 200 ms, so each press starts a new window and no double click is seen.
    press(250);
    press(250);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"w: press 1,1", "w: press 1,1"}));

    // A right press 10 ms after a left one is reported as a plain press. It neither makes a double
    // click nor replaces the stored click position.
    press(10, Fw::MouseRightButton, {9, 9});
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"w: press 9,9"});
    EXPECT_EQ(widget->getLastClickPosition(), Point(1, 1));
}

TEST_F(UIWidgetStatesTest, KeyPressRepeatsWaitForEachWidgetsDelay)
{
    const auto root = g_ui.getRootWidget();
    const auto window = child(root, "window");
    const auto edit = child(window, "edit");
    window->focus();
    edit->focus();
    takeEvents();
    // The press goes to the innermost focused widget first and then to its parent. A tick count of
    // 0 is the first press and is heard at once; 100 is still short of the default delay and 600
    // is past it.
    const struct
    {
        int ticks;
        std::vector<std::string> heard;
    } cases[] = {
        {0, {"edit: key press 0", "window: key press 0"}},
        {100, {}},
        {600, {"edit: key press 600", "window: key press 600"}},
    };
    for (const auto& c : cases) {
        root->propagateOnKeyPress(Fw::KeyA, 0, c.ticks);
        EXPECT_EQ(takeEvents(), c.heard) << c.ticks;
    }
    edit->setAutoRepeatDelay(50);
    root->propagateOnKeyPress(Fw::KeyA, 0, 100);
    // At 100 ticks the edit's own delay of 50 has passed, but the window still waits for its
    // default delay and stays silent.
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"edit: key press 100"});
}

TEST_F(UIWidgetStatesTest, CheckedAndOnAreStoredNotComputed)
{
    const auto widget = child(g_ui.getRootWidget(), "w");
    widget->setChecked(true);
    widget->setOn(true);
    // A recomputation of the states must leave these two alone, since nothing in the tree could
    // tell it their values.
    widget->updateStates();
    EXPECT_TRUE(widget->isChecked());
    EXPECT_TRUE(widget->isOn());
    EXPECT_FALSE(widget->hasState(Fw::InvalidState));
}

} // namespace
