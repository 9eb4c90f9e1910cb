// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "framework/core/Logger.h"
#include "framework/window/x11/X11FatalDialog.h"
#include "framework/window/x11/X11Window.h"

#include "framework/window/X11WindowFixture.h"
#include "support/ChildProcess.h"
#include "support/PumpUntil.h"
#include "support/TempDir.h"
#include "support/X11CloseRequest.h"
#include "support/XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The minimum refuses a request whole instead of clamping it to the nearest allowed size, so the
// window keeps 600x480 through both bad requests.
TEST_F(X11WindowTest, ResizeBelowTheMinimumIsIgnored)
{
    showAndWait();
    m_window.setMinimumSize(Size(400, 300));
    // Setting the minimum alone never resizes.
    settle();
    EXPECT_EQ(m_window.getSize(), Size(600, 480));

    // Each size breaks the minimum on one axis only, 399 < 400 or 299 < 300. A check of a single
    // axis, or a clamp to 400x700, would change the size and fail below.
    m_window.resize(Size(399, 700));
    m_window.resize(Size(700, 299));
    // Nothing is expected to change, so pumpUntil() would succeed at once and prove nothing. The
    // round trips in settle() bring in the events of a wrongly accepted resize first.
    settle();
    EXPECT_EQ(m_window.getSize(), Size(600, 480));

    // The limit is inclusive: exactly the minimum is accepted, and the new size also becomes the
    // unmaximised one.
    m_window.resize(Size(400, 300));
    EXPECT_TRUE(pumpUntil([this] { return m_window.getSize() == Size(400, 300); }));
    EXPECT_EQ(m_window.getUnmaximizedSize(), Size(400, 300));

    m_window.move(Point(30, 40));
    EXPECT_TRUE(pumpUntil([this] { return m_window.getPosition() == Point(30, 40); }));
}

TEST_F(X11WindowTest, MaximiseWhileHiddenWaitsForShowAndKeepsThePlacement)
{
    m_window.poll();
    // Read before maximising, as the reference for the position that getUnmaximizedPos() must
    // still give once the window fills the display.
    const Point normalPos = m_window.getPosition();
    // The state is reported straight away, without a poll and without mapping the window; the size
    // follows only after the window is shown.
    m_window.maximize();
    EXPECT_TRUE(m_window.isMaximized());
    EXPECT_FALSE(m_window.isVisible());

    showAndWait();
    const Size display = m_window.getDisplaySize();
    EXPECT_TRUE(pumpUntil([&] { return m_window.getSize() == display; }));
    EXPECT_TRUE(m_window.isMaximized());
    EXPECT_EQ(m_window.getUnmaximizedSize(), Size(600, 480));
    EXPECT_EQ(m_window.getUnmaximizedPos(), normalPos);

    // Fullscreen over a maximised window comes back maximised.
    m_window.setFullscreen(true);
    // Both calls run with no poll between them, so settle() lets the events of the two switches
    // arrive together before the size is checked.
    m_window.setFullscreen(false);
    settle();
    EXPECT_EQ(m_window.getSize(), display);
    EXPECT_TRUE(m_window.isMaximized());

    // Without a window manager, sizing the window by hand restores it.
    m_window.resize(Size(640, 480));
    // While the window counts as maximised, the unmaximised size stays at 600x480. Seeing 640x480
    // there shows that the resize was taken as a restore, not as another size of the maximised
    // window.
    EXPECT_TRUE(pumpUntil([this] { return m_window.getUnmaximizedSize() == Size(640, 480); }));
    EXPECT_FALSE(m_window.isMaximized());
}

TEST_F(X11WindowTest, FullscreenRoundTripsTheSavedPlacement)
{
    showAndWait();
    m_window.resize(Size(700, 500));
    m_window.move(Point(50, 60));
    // Size and position are separate requests whose events may arrive in different polls. Both
    // must be known to the window before it goes fullscreen, or the placement it saves could be a
    // half-changed one.
    ASSERT_TRUE(
        pumpUntil([this] { return m_window.getSize() == Size(700, 500) && m_window.getPosition() == Point(50, 60); }));

    m_window.setFullscreen(true);
    // A second call saves nothing new.
    m_window.setFullscreen(true);
    const Size display = m_window.getDisplaySize();
    EXPECT_TRUE(pumpUntil([&] { return m_window.getSize() == display && m_window.getPosition() == Point(0, 0); }));
    EXPECT_TRUE(m_window.isFullscreen());
    // The saved size is still that from before the first call. Had the second call saved again,
    // the display's size could stand here and leaving fullscreen would restore the wrong
    // placement.
    EXPECT_EQ(m_window.getUnmaximizedSize(), Size(700, 500));

    m_window.setFullscreen(false);
    EXPECT_TRUE(
        pumpUntil([this] { return m_window.getSize() == Size(700, 500) && m_window.getPosition() == Point(50, 60); }));
    EXPECT_FALSE(m_window.isFullscreen());
}

// The results are read back over the test's own connection, as another client would see them, not
// through the window's getters.
TEST_F(X11WindowTest, TitleIconAndUrgencyReachTheWindowProperties)
{
    m_window.setTitle("Caf\xe9");
    m_window.setIconImage(Size(2, 1), 4, {0x11, 0x22, 0x33, 0x44, 0xaa, 0xbb, 0xcc, 0xff});
    m_window.flash();
    XSync(m_display, False);

    // Gives the text of a format 8 property and the numbers of a format 32 one. A property that is
    // absent or of another type than asked leaves both empty, so a wrong type fails the
    // comparison.
    const auto property = [this](const char* name, Atom type) {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(m_display, m_window.nativeWindow(), XInternAtom(m_display, name, False), 0, 1024, False,
                           type, &actualType, &format, &count, &remaining, &data);
        std::vector<unsigned long> values;
        std::string text;
        if (data && format == 8)
            text.assign(reinterpret_cast<char*>(data), count);
        // Xlib hands over format 32 items as an array of long even where long has 64 bits, so they
        // must not be read as 32-bit integers.
        if (data && format == 32)
            for (unsigned long i = 0; i < count; ++i)
                values.push_back(reinterpret_cast<unsigned long*>(data)[i] & 0xffffffffUL); // Xlib sign-extends
        if (data)
            XFree(data);
        return std::make_pair(text, values);
    };
    EXPECT_EQ(property("WM_NAME", XA_STRING).first, "Caf\xe9");
    // Titles come in as Latin-1. WM_NAME of type STRING carries the byte e9 unchanged, while
    // _NET_WM_NAME needs the same letter in UTF-8, c3 a9.
    EXPECT_EQ(property("_NET_WM_NAME", XInternAtom(m_display, "UTF8_STRING", False)).first, "Caf\xc3\xa9");
    // Width and height come first, then one ARGB number per pixel. The RGBA bytes 11 22 33 44 have
    // alpha 44, which moves to the top: 0x44112233; aa bb cc ff becomes 0xffaabbcc.
    EXPECT_EQ(property("_NET_WM_ICON", XA_CARDINAL).second, (std::vector<unsigned long>{2, 1, 0x44112233, 0xffaabbcc}));

    // XGetWMHints() returns null when the property was never set, hence the check before the flags
    // are read; the caller frees the result.
    XWMHints* hints = XGetWMHints(m_display, m_window.nativeWindow());
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE(hints->flags & XUrgencyHint);
    XFree(hints);

    // Anything but RGBA is refused and keeps the icon.
    testing::internal::CaptureStdout();
    m_window.setIconImage(Size(1, 1), 3, {1, 2, 3});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("the app icon must have 4 channels"), std::string::npos);
    // Four values are the two dimensions and two pixels of the first icon; a 1x1 icon would have
    // left three.
    EXPECT_EQ(property("_NET_WM_ICON", XA_CARDINAL).second.size(), 4u);
}

TEST_F(X11WindowTest, AHeldKeyGivesDownPressRepeatsAndUpAndFocusLossReleasesIt)
{
    showAndWait();
    fakeKey(XK_a, true);
    ASSERT_TRUE(pumpUntil([this] { return hasEvent(Fw::KeyPressInputEvent, Fw::KeyA); }));
    ASSERT_GE(m_events.size(), 2u);
    EXPECT_EQ(m_events[0].type, Fw::KeyDownInputEvent);
    EXPECT_EQ(m_events[0].keyCode, Fw::KeyA);
    EXPECT_EQ(m_events[1].type, Fw::KeyPressInputEvent);
    // Zero ticks mark the first press; repeats carry the time the key has been held.
    EXPECT_EQ(m_events[1].autoRepeatTicks, 0);
    ASSERT_TRUE(pumpUntil([this] { return !m_events.empty() && m_events.back().type == Fw::KeyTextInputEvent; }));
    EXPECT_EQ(m_events.back().keyText, "a");

    m_events.clear();
    // Only advanceMillis() moves the window's clock, so the repeat timing does not depend on how
    // fast the test runs. At 20 ms no repeat is due yet; at 20 + 15 = 35 ms exactly one is.
    advanceMillis(20);
    m_window.poll();
    EXPECT_TRUE(keysOf(Fw::KeyPressInputEvent).empty());
    advanceMillis(15);
    m_window.poll();
    ASSERT_EQ(keysOf(Fw::KeyPressInputEvent), std::vector<int>{Fw::KeyA});
    for (const InputEvent& event : m_events) {
        if (event.type == Fw::KeyPressInputEvent) {
            // The ticks count from the key-down, 35 ms, not from the previous poll, which was 15
            // ms ago.
            EXPECT_EQ(event.autoRepeatTicks, 35);
        }
    }
    // The server's own auto-repeat never adds a key-down or a release.
    EXPECT_TRUE(keysOf(Fw::KeyDownInputEvent).empty());
    EXPECT_TRUE(keysOf(Fw::KeyUpInputEvent).empty());

    fakeKey(XK_a, false);
    ASSERT_TRUE(pumpUntil([this] { return hasEvent(Fw::KeyUpInputEvent, Fw::KeyA); }));
    EXPECT_FALSE(m_window.isKeyPressed(Fw::KeyA));

    // Held again, then the keyboard goes elsewhere.
    m_events.clear();
    fakeKey(XK_b, true);
    ASSERT_TRUE(pumpUntil([this] { return m_window.isKeyPressed(Fw::KeyB); }));
    // With the focus on None the server delivers keyboard events to no window, so a real release
    // of the key could not reach this one. The window has to make up the key-up itself.
    XSetInputFocus(m_display, None, RevertToNone, CurrentTime);
    ASSERT_TRUE(pumpUntil([this] { return !m_window.hasFocus(); }));
    EXPECT_TRUE(hasEvent(Fw::KeyUpInputEvent, Fw::KeyB));
    EXPECT_FALSE(m_window.isKeyPressed(Fw::KeyB));
    // The key is still down on the server; only the window has let go of it.
    fakeKey(XK_b, false);
}

TEST_F(X11WindowTest, KeypadWithNumLockOffGivesTheKeypadCodes)
{
    showAndWait();
    // In the order of the keypad digits 0 to 9: Insert shares the key of 0, End that of 1, up to
    // Prior on 9. The expected codes are therefore 141 plus the digit.
    const KeySym keypad[] = {XK_KP_Insert, XK_KP_End,   XK_KP_Down, XK_KP_Next, XK_KP_Left,
                             XK_KP_Begin,  XK_KP_Right, XK_KP_Home, XK_KP_Up,   XK_KP_Prior};
    for (const KeySym key : keypad) {
        fakeKey(key, true);
        fakeKey(key, false);
    }
    // Each key is released before the next is pressed, so ten key-ups mean that the ten key-downs
    // have been recorded too.
    ASSERT_TRUE(pumpUntil([this] { return keysOf(Fw::KeyUpInputEvent).size() == 10; }));
    EXPECT_EQ(keysOf(Fw::KeyDownInputEvent), (std::vector<int>{141, 142, 143, 144, 145, 146, 147, 148, 149, 150}));
    // Modifier keys never become key events; their state travels in the modifier bits.
    m_events.clear();
    fakeKey(XK_Shift_L, true);
    fakeKey(XK_x, true);
    ASSERT_TRUE(pumpUntil([this] { return hasEvent(Fw::KeyDownInputEvent, Fw::KeyX); }));
    EXPECT_EQ(keysOf(Fw::KeyDownInputEvent), std::vector<int>{Fw::KeyX});
    EXPECT_EQ(m_events.front().keyboardModifiers, Fw::KeyboardShiftModifier);
    ASSERT_TRUE(pumpUntil([this] { return m_events.back().type == Fw::KeyTextInputEvent; }));
    EXPECT_EQ(m_events.back().keyText, "X");
    fakeKey(XK_x, false);
    fakeKey(XK_Shift_L, false);
}

// A close request only calls the handler. The window stays open, so the same one can take the
// second request and the plain F4.
TEST_F(X11WindowTest, AltF4AndTheWindowManagersDeleteRequestAskToClose)
{
    int closes = 0;
    m_window.setOnClose([&] { ++closes; });
    showAndWait();
    fakeKey(XK_Alt_L, true);
    fakeKey(XK_F4, true);
    fakeKey(XK_F4, false);
    fakeKey(XK_Alt_L, false);
    ASSERT_TRUE(pumpUntil([&] { return closes == 1; }));
    // The key that closes is swallowed: it must not also reach the program as a key-down.
    EXPECT_FALSE(hasEvent(Fw::KeyDownInputEvent, Fw::KeyF4));

    sendCloseRequest(m_display, m_window.nativeWindow());
    EXPECT_TRUE(pumpUntil([&] { return closes == 2; }));

    // F4 without Alt is an ordinary key.
    fakeKey(XK_F4, true);
    fakeKey(XK_F4, false);
    // Waiting for the key-up ensures that the F4 press has been handled, so the unchanged count
    // below is not just an early look.
    EXPECT_TRUE(pumpUntil([this] { return hasEvent(Fw::KeyUpInputEvent, Fw::KeyF4); }));
    EXPECT_EQ(closes, 2);
}

TEST_F(X11WindowTest, ButtonsWheelAndADragOutsideTheWindowClampTheMouse)
{
    showAndWait();
    const Point origin = m_window.getPosition();
    // XTest moves the pointer in root coordinates, so the window's origin is added to the wanted
    // place in the client area; -1 means the screen the pointer is on.
    XTestFakeMotionEvent(m_display, -1, origin.x + 100, origin.y + 50, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XSync(m_display, False);
    ASSERT_TRUE(pumpUntil([this] { return m_window.isMouseButtonPressed(Fw::MouseLeftButton); }));
    EXPECT_EQ(m_window.getMousePosition(), Point(100, 50));

    // The pressed button keeps the pointer: outside the window the position stays on the client area.
    XTestFakeMotionEvent(m_display, -1, origin.x - 40, origin.y + 60, CurrentTime);
    XSync(m_display, False);
    ASSERT_TRUE(pumpUntil([this] { return m_window.getMousePosition() == Point(0, 60); }));
    // Movement is measured between clamped positions: from (100, 50) to (0, 60) gives (-100, 10),
    // although the pointer itself went 140 to the left.
    EXPECT_EQ(m_events.back().mouseMoved, Point(-100, 10));
    XTestFakeMotionEvent(m_display, -1, origin.x + 900, origin.y + 700, CurrentTime);
    XSync(m_display, False);
    // The far edge clamps to the size itself, 600 and 480, not to the last pixel at 599 and 479.
    EXPECT_TRUE(pumpUntil([this] { return m_window.getMousePosition() == Point(600, 480); }));

    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XTestFakeMotionEvent(m_display, -1, origin.x + 10, origin.y + 10, CurrentTime);
    // X reports a wheel step as a press and release of a button, 5 being down. The pair must give
    // a single wheel event and no button events.
    XTestFakeButtonEvent(m_display, 5, True, CurrentTime);
    XTestFakeButtonEvent(m_display, 5, False, CurrentTime);
    XTestFakeButtonEvent(m_display, 3, True, CurrentTime);
    XSync(m_display, False);
    ASSERT_TRUE(pumpUntil([this] { return m_window.isMouseButtonPressed(Fw::MouseRightButton); }));
    EXPECT_FALSE(m_window.isMouseButtonPressed(Fw::MouseLeftButton));
    // Keeps type and button, or wheel direction, of each event except moves, so that one
    // comparison checks both order and count. The list still starts with the left press, as
    // m_events was not cleared.
    std::vector<std::pair<int, int>> buttons;
    for (const InputEvent& event : m_events) {
        if (event.type == Fw::MouseReleaseInputEvent || event.type == Fw::MouseWheelInputEvent ||
            event.type == Fw::MousePressInputEvent)
            buttons.emplace_back(event.type, event.type == Fw::MouseWheelInputEvent ? int(event.wheelDirection)
                                                                                    : int(event.mouseButton));
    }
    EXPECT_EQ(buttons, (std::vector<std::pair<int, int>>{{Fw::MousePressInputEvent, Fw::MouseLeftButton},
                                                         {Fw::MouseReleaseInputEvent, Fw::MouseLeftButton},
                                                         {Fw::MouseWheelInputEvent, Fw::MouseWheelDown},
                                                         {Fw::MousePressInputEvent, Fw::MouseRightButton}}));
    XTestFakeButtonEvent(m_display, 3, False, CurrentTime);
    XSync(m_display, False);
}

/// The test's connection plays a window manager: it announces the standard states on the root,
/// takes the window's map requests and its state requests.
class FakeWindowManager
{
public:
    explicit FakeWindowManager(Display* display) : m_display(display), m_root(DefaultRootWindow(display))
    {
        // Redirection makes the server send other clients' requests to map top-level windows here
        // instead of carrying them out. Only one client at a time may select it on the root.
        XSelectInput(display, m_root, SubstructureRedirectMask | SubstructureNotifyMask);
        m_check = XCreateSimpleWindow(display, m_root, 0, 0, 1, 1, 0, 0, 0);
        // EWMH clients recognise a running manager by this root property, which names a window the
        // manager owns, and read from _NET_SUPPORTED what it can do.
        XChangeProperty(display, m_root, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&m_check), 1);
        const Atom supported[] = {atom("_NET_WM_STATE"), atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                                  atom("_NET_WM_STATE_MAXIMIZED_HORZ"), atom("_NET_WM_STATE_FULLSCREEN")};
        XChangeProperty(display, m_root, atom("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(supported), 4);
        XSync(display, False);
    }

    Atom atom(const char* name) const { return XInternAtom(m_display, name, False); }

    /// Handles what reached the manager: maps requested windows, keeps the state requests.
    void serve()
    {
        // XPending() keeps XNextEvent() from blocking on an empty queue. The XSync() calls of
        // pumpUntil() on this same connection discard nothing, so events they read are still
        // waiting here.
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            // A redirected window appears only if the manager maps it. State requests are recorded
            // but not granted; a test grants them with setStates(). Other events are dropped,
            // among them requests to move or resize.
            if (event.type == MapRequest)
                XMapWindow(m_display, event.xmaprequest.window);
            else if (event.type == ClientMessage && event.xclient.message_type == atom("_NET_WM_STATE"))
                requests.push_back(
                    {event.xclient.data.l[0], Atom(event.xclient.data.l[1]), Atom(event.xclient.data.l[2])});
        }
        // Sends the mapping to the server at once, so that the window can learn of it in its next
        // poll.
        XSync(m_display, False);
    }

    std::vector<Atom> states(Window window) const
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::vector<Atom> result;
        XGetWindowProperty(m_display, window, atom("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format, &count,
                           &remaining, &data);
        if (data) {
            for (unsigned long i = 0; i < count; ++i)
                result.push_back(reinterpret_cast<Atom*>(data)[i]);
            XFree(data);
        }
        return result;
    }

    // Replaces the whole list, as a manager does when a state changes; an empty list clears all
    // states.
    void setStates(Window window, const std::vector<Atom>& states)
    {
        XChangeProperty(m_display, window, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(states.data()), int(states.size()));
        XSync(m_display, False);
    }

    struct Request
    {
        // As in the EWMH message: 1 adds the states and 0 removes them. The second atom is None
        // when only one state is asked for.
        long action;
        Atom first, second;
        bool operator==(const Request&) const = default;
    };
    // In order of arrival and never cleared, so a test's indexes and counts run on from its start.
    std::vector<Request> requests;

private:
    // Borrowed from the fixture, which closes it; the check window goes with that connection.
    Display* m_display;
    Window m_root;
    Window m_check;
};

TEST_F(X11WindowTest, UnderAWindowManagerTheStatesAreAskedOfIt)
{
    // The manager starts after SetUp() has opened the window, so the window must notice it later
    // than in init().
    FakeWindowManager manager(m_display);
    const Atom vert = manager.atom("_NET_WM_STATE_MAXIMIZED_VERT");
    const Atom horz = manager.atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    const Atom fullscreen = manager.atom("_NET_WM_STATE_FULLSCREEN");
    const Window window = m_window.nativeWindow();

    // Maximised while hidden: the window asks for it as it is mapped.
    m_window.maximize();
    m_window.show();
    // serve() has to run inside the condition: the window becomes visible only after the manager
    // has answered its map request.
    ASSERT_TRUE(pumpUntil([&] {
        manager.serve();
        return m_window.isVisible();
    }));
    // The manager wrote no states, so these come from the window itself. Before mapping it sets
    // the property directly; only a mapped window sends requests.
    EXPECT_EQ(manager.states(window), (std::vector<Atom>{vert, horz}));
    EXPECT_TRUE(manager.requests.empty());

    m_window.setFullscreen(true);
    m_window.setFullscreen(false);
    ASSERT_TRUE(pumpUntil([&] {
        manager.serve();
        return manager.requests.size() == 2;
    }));
    EXPECT_EQ(manager.requests[0], (FakeWindowManager::Request{1, fullscreen, None}));
    EXPECT_EQ(manager.requests[1], (FakeWindowManager::Request{0, fullscreen, None}));

    // The manager's word on the state is what the window reports.
    manager.setStates(window, {});
    EXPECT_TRUE(pumpUntil([this] { return !m_window.isMaximized(); }));
    m_window.maximize();
    ASSERT_TRUE(pumpUntil([&] {
        manager.serve();
        return manager.requests.size() == 3;
    }));
    // Both directions travel in one message, so the manager never sees a window maximised in one
    // direction only.
    EXPECT_EQ(manager.requests[2], (FakeWindowManager::Request{1, vert, horz}));
    manager.setStates(window, {vert, horz});
    EXPECT_TRUE(pumpUntil([this] { return m_window.isMaximized(); }));
}

/// Runs a program while the window keeps polling, so that the window can serve its selections.
std::optional<int> runWhilePolling(X11Window& window, ChildProcess& child)
{
    // The window answers other programs' selection requests while polling, so simply waiting for
    // the child would block both. 500 rounds of up to 10 ms give about five seconds; a timeout
    // gives nullopt, which never equals 0.
    for (int i = 0; i < 500; ++i) {
        window.poll();
        if (auto status = child.waitForExit(10ms))
            return status;
    }
    return std::nullopt;
}

TEST_F(X11WindowTest, TheClipboardRoundTripsWithAnotherClient)
{
    showAndWait();
    TempDir temp;

    // Latin-1 text from the client reaches another program as UTF-8.
    m_window.setClipboardText("Gr\xfc\xdf"
                              "e");
    ChildProcess paste("/usr/bin/xclip", {"-o", "-selection", "clipboard"}, temp.path());
    ASSERT_EQ(runWhilePolling(m_window, paste), 0) << paste.errors();
    // The literal is split because a hex escape swallows every hex digit after it: the e would
    // become part of the number.
    EXPECT_EQ(paste.output(), "Gr\xc3\xbc\xc3\x9f"
                              "e");
    // The window's own selection reads back as it was given.
    EXPECT_EQ(m_window.getClipboardText(PlatformWindow::ClipboardSystem), "Gr\xfc\xdf"
                                                                          "e");

    // Text another program owns: Latin-1 when every character fits, UTF-8 otherwise; PRIMARY is type 1.
    std::ofstream(temp.path() / "latin") << "caf\xc3\xa9";
    // The sum sign has no place in Latin-1, so the whole text stays UTF-8.
    std::ofstream(temp.path() / "wide") << "sum \xe2\x88\x91";
    ChildProcess copyLatin("/usr/bin/xclip", {"-i", "-selection", "clipboard", "latin"}, temp.path());
    // No polling is needed here: xclip leaves a background process to serve the selection, and its
    // first process exits.
    ASSERT_EQ(copyLatin.waitForExit(5s), 0);
    EXPECT_TRUE(pumpUntil([this] { return m_window.getClipboardText(PlatformWindow::ClipboardSystem) == "caf\xe9"; }));
    ChildProcess copyWide("/usr/bin/xclip", {"-i", "-selection", "primary", "wide"}, temp.path());
    ASSERT_EQ(copyWide.waitForExit(5s), 0);
    EXPECT_TRUE(pumpUntil(
        [this] { return m_window.getClipboardText(PlatformWindow::ClipboardSelection) == "sum \xe2\x88\x91"; }));
}

TEST_F(X11WindowTest, ReadingASelectionWhoseOwnerNeverAnswersGivesUpInTime)
{
    // The test's own connection owns CLIPBOARD and never answers.
    const Window silent = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(m_display, XInternAtom(m_display, "CLIPBOARD", False), silent, CurrentTime);
    // The window asks over another connection, so the server must have recorded the owner before
    // it does.
    XSync(m_display, False);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_window.getClipboardText(PlatformWindow::ClipboardSystem), "");
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the window really waited for the owner instead of finding none;
    // the upper one that a silent program cannot hold it up for long.
    EXPECT_GE(waited, 400ms);
    EXPECT_LT(waited, 2s);
}

} // namespace

namespace {

TEST(X11WindowFailureTest, WithoutADisplayTheWindowEndsTheProgramWithAFatalMessage)
{
    // EXPECT_EXIT runs the block in a child process, so neither the changed DISPLAY nor the exit
    // touches the other tests. The message is matched against the child's error output.
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":4093", 1);
            X11Window window;
            window.init();
        },
        ::testing::ExitedWithCode(255), "FATAL ERROR: Failed to open the X display ':4093'.");
}

TEST(X11WindowFailureTest, ALostConnectionEndsTheProgramWithoutADialogOnThatDisplay)
{
    XvfbServer xvfb;
    // A dialog left waiting would be ended by SIGALRM after 20 seconds, which is not an exit with
    // 255, so the test would fail rather than hang.
    EXPECT_EXIT(
        {
            // With dialogs on, a dialog would wait for a user: the alarm ends a program that waits.
            unsetenv(x11::kNoDialogsVariable);
            alarm(20);
            X11Window window;
            g_logger.setFatalDialog([&](std::string_view message) { window.displayFatalError(std::string(message)); });
            window.init();
            // The server closes the window's connection, as when it ends the client; it still runs.
            Display* other = XOpenDisplay(nullptr);
            XKillClient(other, window.nativeWindow());
            XSync(other, False);
            for (;;)
                window.sync();
        },
        ::testing::ExitedWithCode(255), "FATAL ERROR: Lost the connection to the X display");
}

/// The dialog's window on the display, once it is mapped.
Window findDialog(Display* display)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    // Looks only at direct children of the root, which is enough where no window manager puts
    // windows into frames.
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (XFetchName(display, children[i], &name) && name) {
            // A window that exists but is not yet mapped does not count, so a caller keeps looking
            // until the user could see the dialog.
            if (std::string(name) == "FATAL ERROR" && XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

TEST(X11FatalDialogTest, TheDialogWaitsForTheUserUnlessDialogsAreOff)
{
    XvfbServer xvfb;
    Display* display = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(display, nullptr);

    // Turned off (as every test runs), the message returns at once.
    setenv(x11::kNoDialogsVariable, "1", 1);
    x11::showFatalDialog("never shown", 0);

    unsetenv(x11::kNoDialogsVariable);
    std::atomic<bool> closed = false;
    // The call blocks until the dialog is closed, so it gets its own thread while this one plays
    // the user; the flag is atomic because both threads use it.
    std::thread dialog([&] {
        x11::showFatalDialog("Failed to load Velmora.dat.", 0);
        closed = true;
    });
    Window window = 0;
    ASSERT_TRUE(pumpUntil([&] { window = findDialog(display); }, [&] { return window != 0; }));
    EXPECT_FALSE(closed);

    // The window manager's close request is the user closing it.
    sendCloseRequest(display, window);
    // The join returns only after showFatalDialog() has, so the check that follows needs no
    // waiting.
    dialog.join();
    EXPECT_TRUE(closed);
    XCloseDisplay(display);
    // The environment belongs to the whole process: dialogs are turned off again for the tests
    // that run after this one.
    setenv(x11::kNoDialogsVariable, "1", 1);
}

} // namespace
