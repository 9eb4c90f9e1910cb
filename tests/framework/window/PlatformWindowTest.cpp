/*
 * Tests the keyboard and mouse state that a window keeps apart from any window system, and the
 * mapping of X11 key symbols to key codes. Key changes are fed in directly, a manual clock
 * supplies the time, and poll sends the repeats that are due. The input callback turns each event
 * into a short string, so a test can compare whole sequences, order included. Expected numbers are
 * key codes, such as 65 for A.
 */
#include "framework/window/PlatformWindow.h"
#include "framework/window/x11/X11Keys.h"

#include "support/ManualClock.h"
#include "support/StateOnlyWindow.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

/// "down 65", "press 65 @0", "up 65": the events as they reach the application.
std::string describe(const InputEvent& event)
{
    const std::string key = std::to_string(int(event.keyCode));
    switch (event.type) {
    case Fw::KeyDownInputEvent:
        return "down " + key;
    case Fw::KeyPressInputEvent:
        // The ticks are milliseconds since the key went down, not since the last repeat.
        return "press " + key + " @" + std::to_string(event.autoRepeatTicks);
    case Fw::KeyUpInputEvent:
        return "up " + key;
    default:
        return "event " + std::to_string(int(event.type));
    }
}

// Fixture with a window on a clock that moves only when a test moves it, and a list of the events
// received.
class KeyRepeatTest : public ::testing::Test
{
protected:
    KeyRepeatTest() : m_window(m_clock)
    {
        m_window.setOnInputEvent([this](const InputEvent& event) { m_events.push_back(describe(event)); });
    }

    // Empties the list as it returns it, so the next check sees only newer events; tests also call
    // it just to discard the setup events.
    std::vector<std::string> takeEvents() { return std::exchange(m_events, {}); }

    // Must stay declared before the window, which takes it in its constructor: members are built
    // in the order of declaration.
    ManualClock m_clock;
    StateOnlyWindow m_window;
    std::vector<std::string> m_events;
};

TEST_F(KeyRepeatTest, AHeldKeyPressesAtOnceThenEveryThirtyMillisecondsLookedAtEveryTen)
{
    // The clock starts at one second, yet the first press reports 0, as ticks count from the
    // press.
    m_clock.setMicros(1'000'000);
    m_window.processKeyDown(Fw::KeyA);
    // The system's own repeats of the held key add nothing.
    m_window.processKeyDown(Fw::KeyA);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"down 65", "press 65 @0"}));

    // Each row: milliseconds the frame clock moves, then one poll, and the events that poll gives.
    const struct
    {
        int advance;
        std::vector<std::string> events;
    } frames[] = {
        {9, {}},                // the timer has not run 10 ms yet
        {1, {}},                // looked at, but only 10 ms since the first press
        {15, {}},               // looked at after 25 ms: still too soon
        {5, {}},                // 30 ms, but the timer ran only 5 ms since it last looked
        {5, {"press 65 @35"}},  // looked at after 35 ms
        {5, {}},                // too soon for the timer
        {20, {}},               // looked at: 25 ms since the last press
        {10, {"press 65 @70"}}, // 35 ms since the last press
        {100, {"press 65 @170"}},
    };
    // Times add up from row to row: the polls fall at 9, 10, 25, 30, 35, 40, 60, 70 and 170 ms.
    // The last gap of 100 ms still gives a single press, so missed repeats are not made up.
    for (const auto& frame : frames) {
        m_clock.advanceMillis(frame.advance);
        m_window.poll();
        EXPECT_EQ(takeEvents(), frame.events) << "after " << frame.advance << " ms";
    }

    m_window.processKeyUp(Fw::KeyA);
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"up 65"});
    EXPECT_FALSE(m_window.isKeyPressed(Fw::KeyA));
    // Long enough for a repeat to be due, had the release not ended it.
    m_clock.advanceMillis(100);
    m_window.poll();
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(KeyRepeatTest, HeldKeysRepeatInKeyOrder)
{
    // Pressed in the opposite order, so the result shows that repeats follow the key codes, 66
    // before 90, and not the order of pressing.
    m_window.processKeyDown(Fw::KeyZ);
    m_window.processKeyDown(Fw::KeyB);
    takeEvents();
    m_clock.advanceMillis(40);
    m_window.poll();
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"press 66 @40", "press 90 @40"}));
}

TEST_F(KeyRepeatTest, ModifierKeysOnlySetTheModifierBits)
{
    m_window.processKeyDown(Fw::KeyCtrl);
    m_window.processKeyDown(Fw::KeyShift);
    EXPECT_EQ(m_window.getKeyboardModifiers(), Fw::KeyboardCtrlModifier | Fw::KeyboardShiftModifier);
    m_window.processKeyUp(Fw::KeyCtrl);
    EXPECT_EQ(m_window.getKeyboardModifiers(), Fw::KeyboardShiftModifier);
    m_window.processKeyDown(Fw::KeyUnknown);
    // Covers the whole test: neither the modifiers going down, nor Ctrl coming up, nor the unknown
    // key sent an event.
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_FALSE(m_window.isKeyPressed(Fw::KeyCtrl));
}

TEST_F(KeyRepeatTest, PrintScreenReleasesWithoutHavingBeenPressed)
{
    // Print Screen reports its release even without a press before it, whereas the same call for B
    // is ignored.
    m_window.processKeyUp(Fw::KeyPrintScreen);
    m_window.processKeyUp(Fw::KeyB);
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"up 9"});
}

TEST_F(KeyRepeatTest, NumLockReleasesTheHeldKeypadKeysFirst)
{
    m_window.processKeyDown(Fw::KeyNumpad7);
    m_window.processKeyDown(Fw::KeyNumpad4);
    m_window.processKeyDown(Fw::KeyNumLock);
    takeEvents();
    // The keypad keys go up in order of their codes, 145 and 148, and Num Lock follows last
    // although its own code, 18, is lower.
    m_window.processKeyUp(Fw::KeyNumLock);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"up 145", "up 148", "up 18"}));
}

TEST_F(KeyRepeatTest, ReleasingAllKeysSendsKeyUpsAndClearsModifiersAndButtonsSilently)
{
    m_window.processKeyDown(Fw::KeyA);
    m_window.processKeyDown(Fw::KeyF1);
    m_window.processKeyDown(Fw::KeyAlt);
    // The button and Alt are set only to show that they are cleared without an event; the two
    // ordinary keys each get a key-up.
    m_window.setMouseButtonState(Fw::MouseLeftButton, true);
    takeEvents();

    m_window.releaseAllKeys();
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"up 65", "up 128"}));
    EXPECT_EQ(m_window.getKeyboardModifiers(), 0);
    EXPECT_FALSE(m_window.isMouseButtonPressed(Fw::MouseLeftButton));
}

TEST_F(KeyRepeatTest, WithoutACallbackKeysAreStillTracked)
{
    // The poll below comes 50 ms after the press, when a repeat is due, so it must cope with
    // having nobody to send it to.
    m_window.setOnInputEvent(nullptr);
    m_window.processKeyDown(Fw::KeyA);
    EXPECT_TRUE(m_window.isKeyPressed(Fw::KeyA));
    m_clock.advanceMillis(50);
    m_window.poll();
    m_window.processKeyUp(Fw::KeyA);
    EXPECT_FALSE(m_window.isKeyPressed(Fw::KeyA));
}

TEST(PlatformWindowTest, MouseButtonFlagsOutsideTheirRangeReadFalse)
{
    StateOnlyWindow window;
    // 8 is the highest button number that is kept; reading 9 or -1 gives false.
    window.setMouseButtonState(Fw::MouseButton(8), true);
    EXPECT_TRUE(window.isMouseButtonPressed(Fw::MouseButton(8)));
    EXPECT_FALSE(window.isMouseButtonPressed(Fw::MouseButton(9)));
    EXPECT_FALSE(window.isMouseButtonPressed(Fw::MouseButton(-1)));
}

TEST(X11KeysTest, KeySymbolsGiveTheirKeyCodes)
{
    // Code 0 marks a symbol without a key code. Letters give the code of their capital whichever
    // case the symbol has. The keypad Insert symbol has a code only while Num Lock is off. The
    // function keys are not consecutive: F5 is 132 but F6 is 134.
    const struct
    {
        unsigned long keysym;
        bool numLock;
        int code;
    } cases[] = {
        {XK_Escape, false, 1},     {XK_Return, false, 5},     {XK_KP_Enter, false, 5},  {XK_Print, false, 9},
        {XK_Num_Lock, false, 18},  {XK_Control_R, false, 21}, {XK_Super_L, false, 25},  {XK_Menu, false, 26},
        {XK_space, false, 32},     {XK_a, false, 65},         {XK_Z, false, 90},        {XK_7, false, 55},
        {XK_semicolon, false, 59}, {XK_grave, false, 96},     {XK_period, false, 46},   {XK_F5, false, 132},
        {XK_F6, false, 134},       {XK_F12, false, 140},      {XK_KP_Delete, false, 7}, {XK_KP_Insert, false, 141},
        {XK_KP_Begin, false, 146}, {XK_KP_Prior, false, 150}, {XK_KP_Insert, true, 0},  {XK_KP_5, false, 0},
        {XK_KP_5, true, 0},        {XK_KP_Add, false, 0},     {XK_eacute, false, 0},    {0x1234567, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(x11keys::keyCode(c.keysym, c.numLock)), c.code) << std::hex << c.keysym << " " << c.numLock;
}

} // namespace
