/*
 * Drives the global UI manager with hand-made mouse events, then checks its state and the events
 * that widgets recorded. The tests start from a 200 x 200 root with one button, already settled
 * and with its set-up events thrown away. Presses, releases and moves act at once, while hover
 * changes caused by the widget tree, and delayed reports, wait for a dispatcher poll. Time moves
 * only by advance, so delays can be checked to the millisecond.
 */
#include "UITestFixture.h"

#include "framework/window/InputEvent.h"

#include <limits>

namespace {

class UIManagerTest : public UITest
{
protected:
    // The base set-up runs first because it creates the root. The button covers 10 to 59 on both
    // axes, so {20, 20} lies on it and {100, 100} does not. Settling before takeEvents drops
    // queued geometry events here instead of in a test's expected list.
    void SetUp() override
    {
        UITest::SetUp();
        g_ui.resize(Size(200, 200));
        button = child(g_ui.getRootWidget(), "button", Rect(10, 10, 50, 50));
        settle();
        takeEvents();
    }

    void send(Fw::InputEventType type, Point pos, Fw::MouseButton button = Fw::MouseLeftButton)
    {
        m_event.reset(type);
        m_event.mouseButton = button;
        // Taken before mousePos is overwritten: m_event lives through the whole test and still
        // holds the previous position. From {20, 20} to {23, 20} the move is {3, 0}.
        m_event.mouseMoved = pos - m_event.mousePos;
        m_event.mousePos = pos;
        g_ui.inputEvent(m_event);
    }
    void press(Point pos, Fw::MouseButton b = Fw::MouseLeftButton) { send(Fw::MousePressInputEvent, pos, b); }
    void release(Point pos, Fw::MouseButton b = Fw::MouseLeftButton) { send(Fw::MouseReleaseInputEvent, pos, b); }
    void moveTo(Point pos) { send(Fw::MouseMoveInputEvent, pos, Fw::MouseNoButton); }

    std::shared_ptr<RecordingWidget> button;
    InputEvent m_event;
};

TEST_F(UIManagerTest, AClickIsALeftReleaseOverThePressedWidget)
{
    press({20, 20});
    EXPECT_EQ(g_ui.getPressedWidget(), button);
    EXPECT_TRUE(button->isPressed());
    EXPECT_TRUE(button->isFocused());
    release({20, 20});
    EXPECT_FALSE(g_ui.getPressedWidget());
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"button: focus 0", "button: press 20,20", "button: release 20,20",
                                                      "button: click 20,20"}));

    // Released elsewhere: the pressed widget still hears its release first, and no click follows.
    advance(300);
    // The clock has moved on first, because two presses at one instant on the same spot could be
    // taken for a double click.
    press({20, 20});
    moveTo({100, 100});
    release({100, 100});
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"button: press 20,20", "button: release 100,100"}));

    // A right press neither presses nor clicks.
    press({20, 20}, Fw::MouseRightButton);
    EXPECT_FALSE(g_ui.getPressedWidget());
    release({20, 20}, Fw::MouseRightButton);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"button: press 20,20", "button: release 20,20"}));
}

TEST_F(UIManagerTest, APressOnAPhantomLabelReachesTheButtonBelow)
{
    const auto label = child(g_ui.getRootWidget(), "label", Rect(10, 10, 50, 50));
    label->setPhantom(true);
    // The label was added later and lies over the button. It hears the press and takes focus, but
    // its handler answers false, so the press goes on to the button, which takes the focus over.
    press({20, 20});
    EXPECT_EQ(g_ui.getPressedWidget(), button);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"label: focus 0", "label: press 20,20", "button: focus 0",
                                                      "label: unfocus 0", "button: press 20,20"}));
}

TEST_F(UIManagerTest, ADragStartsFourPixelsFromThePressWhenTheWidgetAcceptsIt)
{
    button->setDraggable(true);
    button->acceptDrag = false;
    press({20, 20});
    // Three pixels from the press is below the threshold; {24, 20} is exactly four and makes the
    // manager ask the button.
    moveTo({23, 20});
    EXPECT_FALSE(g_ui.getDraggingWidget());
    moveTo({24, 20});
    EXPECT_FALSE(g_ui.getDraggingWidget()); // refused; the next move asks again
    button->acceptDrag = true;
    // Drops the refused drag enter, so that front() below is the accepted one.
    takeEvents();
    moveTo({25, 20});
    EXPECT_EQ(g_ui.getDraggingWidget(), button);
    EXPECT_TRUE(button->isDragging());
    // From the position before the move.
    EXPECT_EQ(takeEvents().front(), "button: drag enter 24,20");

    // Dropped on a widget that accepts; the dragged widget's answer suppresses release and click.
    const auto target = child(g_ui.getRootWidget(), "target", Rect(100, 100, 50, 50));
    target->acceptDrop = true;
    button->acceptDragLeave = true;
    release({120, 120});
    EXPECT_FALSE(g_ui.getDraggingWidget());
    EXPECT_FALSE(g_ui.getPressedWidget());
    EXPECT_EQ(takeEvents(),
              (std::vector<std::string>{"target: drop button 120,120", "button: drag leave target 120,120"}));
}

TEST_F(UIManagerTest, DestroyingThePressedWidgetInItsOwnReleaseLeavesNothingBehind)
{
    button->grabMouse();
    button->grabKeyboard();
    // destroy() will run inside the release handler, while the manager is still delivering the
    // event. The fixture's shared pointer keeps the object alive, so isDestroyed can still be
    // asked.
    button->destroyOnRelease = true;
    press({20, 20});
    release({20, 20});
    EXPECT_TRUE(button->isDestroyed());
    EXPECT_FALSE(g_ui.getPressedWidget());
    EXPECT_FALSE(g_ui.isMouseGrabbed());
    EXPECT_FALSE(g_ui.isKeyboardGrabbed());
    EXPECT_FALSE(g_ui.getRootWidget()->getFocusedChild());
    settle();
    EXPECT_FALSE(g_ui.getHoveredWidget());
    EXPECT_EQ(countLogged("two times"), 0u);
}

TEST_F(UIManagerTest, DestroyingThePressedWidgetFiresNoClick)
{
    // At the origin, where the destruction releases the press.
    const auto corner = child(g_ui.getRootWidget(), "corner", Rect(0, 0, 5, 5));
    press({2, 2});
    EXPECT_EQ(g_ui.getPressedWidget(), corner);
    corner->destroy();
    EXPECT_FALSE(g_ui.getPressedWidget());
    release({2, 2});
    const std::vector<std::string> events = takeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "corner: click 0,0"), 0) << ::testing::PrintToString(events);
    EXPECT_EQ(std::count(events.begin(), events.end(), "corner: press 2,2"), 1);
}

TEST_F(UIManagerTest, HoverUpdatesAreCoalescedIntoOneDispatcherTask)
{
    moveTo({20, 20});
    EXPECT_EQ(g_ui.getHoveredWidget(), button);
    EXPECT_TRUE(button->isHovered());
    // The cover lands on top of the button under a resting pointer, yet the hover stays on the
    // button through all three changes until the poll.
    const auto cover = child(g_ui.getRootWidget(), "cover", Rect(0, 0, 100, 100));
    cover->setRect(Rect(0, 0, 90, 90));
    button->disable();
    EXPECT_EQ(g_ui.getHoveredWidget(), button);
    g_dispatcher.poll();
    EXPECT_EQ(g_ui.getHoveredWidget(), cover);
    EXPECT_FALSE(button->isHovered());

    cover->destroy();
    g_dispatcher.poll();
    // Disabled widgets are not hovered.
    EXPECT_FALSE(g_ui.getHoveredWidget());
}

TEST_F(UIManagerTest, ScaleDividesTheWindowForTheRoot)
{
    // The scale is held between 1 and 4, and NaN leaves it at 4.
    g_ui.scale(0.5f);
    EXPECT_EQ(g_ui.getScale(), 1.0f);
    g_ui.scale(6.0f);
    EXPECT_EQ(g_ui.getScale(), 4.0f);
    g_ui.scale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(g_ui.getScale(), 4.0f);
    g_ui.scale(2.0f);
    g_ui.resize(Size(1025, 768));
    // 1025 / 2 is 512.5 and loses its fraction, as does the pointer below: 1023 / 2 gives 511 and
    // 767 / 2 gives 383.
    EXPECT_EQ(g_ui.getRootWidget()->getSize(), Size(512, 384));
    moveTo({1023, 767});
    EXPECT_EQ(g_ui.getMousePosition(), Point(511, 383));
}

TEST_F(UIManagerTest, AGrabTakesPressesButNotTheWheelOrTheHover)
{
    const auto popup = child(g_ui.getRootWidget(), "popup", Rect(100, 100, 50, 50));
    popup->grabMouse();
    EXPECT_TRUE(g_ui.isMouseGrabbed());
    press({20, 20});
    EXPECT_FALSE(g_ui.getPressedWidget()); // outside the receiver's subtree
    moveTo({20, 20});
    EXPECT_EQ(g_ui.getHoveredWidget(), button);
    popup->ungrabMouse();
    EXPECT_FALSE(g_ui.isMouseGrabbed());
    button->ungrabMouse(); // not the receiver: nothing changes
    EXPECT_EQ(g_ui.getMouseReceiver(), g_ui.getRootWidget());
}

TEST_F(UIManagerTest, DestroyedWidgetsStillReferencedAreReportedOnceASecondLater)
{
    g_ui.setDebugWidgetReferences(true);
    const auto kept = child(g_ui.getRootWidget(), "kept");
    // The temporary shared pointer dies with this statement, so the test holds nothing of this
    // widget, whereas the local kept is the one reference the message counts.
    child(g_ui.getRootWidget(), "dropped")->destroy();
    kept->destroy();
    advance(999);
    settle();
    EXPECT_EQ(countLogged("destroyed but still have"), 0u);
    advance(1);
    settle();
    // A further round, 1001 ms after the destruction, would bring out a repeated report.
    advance(1);
    settle();
    EXPECT_EQ(countLogged("Widget ::kept destroyed but still have 1 reference(s) left"), 1u);
    EXPECT_EQ(countLogged("destroyed but still have"), 1u);
}

} // namespace
