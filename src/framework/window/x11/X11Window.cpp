/*
 * Runs an application window on Xlib: it opens the display connection, creates the window and its
 * GL context, and turns X events into the base class's input events and callbacks. The constructor
 * makes only the state and context objects; `init` connects, interns the atoms, picks a visual,
 * then creates the window and the context in that order. `poll` drains the event queue into
 * `handleEvent`, which updates position, size, focus and visibility. Requests such as `move` and
 * `resize` leave the stored geometry alone until the server reports back. `terminate` releases
 * everything and nulls the display, which most requests test first.
 */
#include "framework/window/x11/X11Window.h"

#include "framework/core/Logger.h"
#include "framework/platform/Platform.h"
#include "framework/util/unicode.h"
#include "framework/window/GlContext.h"
#include "framework/window/x11/X11Errors.h"
#include "framework/window/x11/X11FatalDialog.h"
#include "framework/window/x11/X11Keys.h"
#include "framework/window/x11/X11Native.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <unistd.h>

namespace {

/// The client size a size change is taken as, whatever the window system reports.
constexpr int kMinClientWidth = 32;
constexpr int kMaxClientWidth = 7680;
constexpr int kMinClientHeight = 32;
constexpr int kMaxClientHeight = 4320;

// Structure events bring the map, unmap and configure notices, and property changes bring the
// manager's state updates. Client messages and selection events need no bit here, because X
// delivers them without being asked.
constexpr long kEventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            StructureNotifyMask | FocusChangeMask | PropertyChangeMask | ExposureMask;

// X reports the state as it was just before the event, so the press of Ctrl itself arrives without
// the Ctrl modifier. Lock bits such as Caps Lock and Num Lock are dropped.
int modifiersOf(unsigned int state)
{
    int modifiers = Fw::KeyboardNoModifier;
    if (state & ControlMask)
        modifiers |= Fw::KeyboardCtrlModifier;
    if (state & Mod1Mask)
        modifiers |= Fw::KeyboardAltModifier;
    if (state & ShiftMask)
        modifiers |= Fw::KeyboardShiftModifier;
    return modifiers;
}

/// The modifier bit that Num Lock sets on this server (usually Mod2).
unsigned int findNumLockMask(Display* display)
{
    unsigned int mask = 0;
    // A keyboard without a Num Lock key gives key code 0. Unused slots of the modifier map hold 0
    // too, so the loop below must not run then; the mask stays 0 and Num Lock reads as off.
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map)
        return 0;
    for (int modifier = 0; modifier < 8 && numLock; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            // The map is a flat table of eight rows with `max_keypermod` key codes each. With 4
            // codes per row, a match at index 17 lies in row 4, which gives 1 << 4 = 16, the Mod2
            // bit.
            if (map->modifiermap[modifier * map->max_keypermod + i] == numLock)
                mask = 1u << modifier;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

/// Asks the window manager to add or remove up to two states of the window.
void requestWmState(const X11Window::Native& x, bool add, Atom first, Atom second)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = x.window;
    event.xclient.message_type = x.atoms.netWmState;
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? 1 : 0;
    event.xclient.data.l[1] = long(first);
    event.xclient.data.l[2] = long(second);
    event.xclient.data.l[3] = 1; // asked by an application
    // The message names our window but goes to the root with the substructure masks, since that is
    // where a window manager listens. Changing the property directly would not do for a window
    // that is already mapped: the manager owns it then.
    XSendEvent(x.display, x.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

/// Where no window manager keeps states, a maximised or fullscreen window covers the display.
void coverDisplay(const X11Window::Native& x, const Size& display)
{
    XMoveResizeWindow(x.display, x.window, 0, 0, unsigned(display.width()), unsigned(display.height()));
}

/// The options that choose among the GL drivers are read there.
std::vector<std::string> commandLine()
{
    std::vector<std::string> args;
    g_platform.getCommandLineArgs(args);
    return args;
}

} // namespace

// No X call is made here, so an object can exist without a display. The size set here is the one
// `init` centres and creates the window with.
X11Window::X11Window(const Clock& clock)
    : PlatformWindow(clock), m_x(std::make_unique<Native>()), m_context(makeWindowGlContext())
{
    m_size = Size(600, 480);
    m_minimumSize = Size(600, 480);
}

// Defined here, where `Native` and `GlContext` are complete types; the header only declares them,
// and `unique_ptr` cannot delete an incomplete type.
X11Window::~X11Window() = default;

void X11Window::prepareProcess()
{
    m_context->prepareProcess(commandLine());
}

void X11Window::init()
{
    Native& x = *m_x;
    x.display = XOpenDisplay(nullptr);
    if (!x.display) {
        const char* name = std::getenv("DISPLAY");
        g_logger.fatal("Failed to open the X display '{}'.", name ? name : "");
        return;
    }
    x11::installErrorHandlers();
    x.screen = DefaultScreen(x.display);
    x.root = RootWindow(x.display, x.screen);

    // Each row ties a field of `Atoms` to its X name. A new field needs a row here, or it stays 0,
    // which is `None`.
    const std::pair<Atom*, const char*> atoms[] = {
        {&x.atoms.wmProtocols, "WM_PROTOCOLS"},
        {&x.atoms.wmDeleteWindow, "WM_DELETE_WINDOW"},
        {&x.atoms.netWmPing, "_NET_WM_PING"},
        {&x.atoms.netWmName, "_NET_WM_NAME"},
        {&x.atoms.netWmIcon, "_NET_WM_ICON"},
        {&x.atoms.netWmPid, "_NET_WM_PID"},
        {&x.atoms.netWmState, "_NET_WM_STATE"},
        {&x.atoms.netWmStateMaximizedVert, "_NET_WM_STATE_MAXIMIZED_VERT"},
        {&x.atoms.netWmStateMaximizedHorz, "_NET_WM_STATE_MAXIMIZED_HORZ"},
        {&x.atoms.netWmStateFullscreen, "_NET_WM_STATE_FULLSCREEN"},
        {&x.atoms.netWmStateHidden, "_NET_WM_STATE_HIDDEN"},
        {&x.atoms.netSupported, "_NET_SUPPORTED"},
        {&x.atoms.netSupportingWmCheck, "_NET_SUPPORTING_WM_CHECK"},
        {&x.atoms.utf8String, "UTF8_STRING"},
        {&x.atoms.clipboard, "CLIPBOARD"},
        {&x.atoms.targets, "TARGETS"},
        {&x.atoms.text, "TEXT"},
        {&x.atoms.incr, "INCR"},
        {&x.atoms.selectionProperty, "VELMORA_SELECTION"},
    };
    // False creates an atom that no client has used yet, so the fields are valid even when no
    // window manager has run on this server.
    for (const auto& [atom, name] : atoms)
        *atom = XInternAtom(x.display, name, False);

    // Held keys then repeat as presses alone, without a fake release before each.
    Bool supported = False;
    // Both the call's result and `supported` must be true. Otherwise `handleKey` tells repeats
    // from real releases by comparing time stamps.
    x.detectableAutoRepeat = XkbSetDetectableAutoRepeat(x.display, True, &supported) && supported;
    x.numLockMask = findNumLockMask(x.display);

    // Centres the window: on a 1920x1080 display, 600x480 is placed at (660, 300). A display
    // smaller than the window gives negative coordinates.
    const Size display = getDisplaySize();
    m_position.x = int((display.width() - m_size.width()) * 0.5f);
    m_position.y = int((display.height() - m_size.height()) * 0.5f);

    // The visual must be known before the window exists, because a window's visual and depth
    // cannot change after creation.
    const unsigned long visualId = m_context->chooseVisual(x.display, commandLine());
    internalCreateWindow(visualId);
    internalCreateGLContext();
}

void X11Window::internalCreateWindow(unsigned long visualId)
{
    Native& x = *m_x;
    Visual* visual = DefaultVisual(x.display, x.screen);
    int depth = DefaultDepth(x.display, x.screen);
    XVisualInfo wanted{};
    wanted.visualid = visualId;
    int count = 0;
    // An id of 0, or one the server does not list, keeps the screen's default visual and depth.
    // `XFree` releases the list; the `Visual` it points to belongs to the display and stays valid.
    if (XVisualInfo* info = visualId ? XGetVisualInfo(x.display, VisualIDMask, &wanted, &count) : nullptr) {
        if (count > 0) {
            visual = info->visual;
            depth = info->depth;
        }
        XFree(info);
    }

    // A window whose visual differs from its parent's cannot inherit the parent's colormap, so it
    // gets one made for the chosen visual.
    x.colormap = XCreateColormap(x.display, x.root, visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.colormap = x.colormap;
    // An explicit border pixel is needed although the border is 0 wide: the default copies the
    // parent's border pixmap, and the server rejects that with `BadMatch` when the depths differ.
    attributes.border_pixel = 0;
    // Without a background the server does not paint the window by itself, so it does not flash a
    // colour between a resize and the next GL frame.
    attributes.background_pixmap = None;
    attributes.event_mask = kEventMask;
    // `XCreateWindow` returns an id before the server has handled the request, so a failure shows
    // only as a later X error. Testing the id alone would miss it.
    const int error = x11::trapErrors(x.display, [&] {
        x.window = XCreateWindow(x.display, x.root, m_position.x, m_position.y, unsigned(m_size.width()),
                                 unsigned(m_size.height()), 0, depth, InputOutput, visual,
                                 CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attributes);
    });
    if (error || !x.window) {
        g_logger.fatal("Unable to create window");
        return;
    }
    updateUnmaximizedCoords();

    // Declaring these protocols makes the manager send messages that `handleEvent` answers.
    // Without `WM_DELETE_WINDOW`, closing the window would typically cut the whole X connection.
    Atom protocols[] = {x.atoms.wmDeleteWindow, x.atoms.netWmPing};
    XSetWMProtocols(x.display, x.window, protocols, 2);

    XClassHint classHint{};
    // `XClassHint` wants mutable `char*` fields, hence the local copy; it has to live until
    // `XSetClassHint` returns.
    std::string className = m_className;
    classHint.res_name = className.data();
    classHint.res_class = className.data();
    XSetClassHint(x.display, x.window, &classHint);

    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(x.display, x.window, &hints);

    // Must be a `long`: Xlib reads format-32 data as an array of longs even where these are 64
    // bits wide, so the address of a 32-bit value would be read past its end.
    const long pid = getpid();
    XChangeProperty(x.display, x.window, x.atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    updateMinimumSizeHints();

    // A window without pixels under the pointer stands for a hidden pointer.
    const char empty[1] = {0};
    // The single 0 bit serves as both shape and mask, and a mask bit of 0 draws nothing. The
    // pixmap can go right after, as the cursor no longer depends on it.
    Pixmap pixmap = XCreateBitmapFromData(x.display, x.window, empty, 1, 1);
    XColor black{};
    x.blankCursor = XCreatePixmapCursor(x.display, pixmap, pixmap, &black, &black, 0, 0);
    XFreePixmap(x.display, pixmap);
}

// Needs the window from `internalCreateWindow`. Setting the flag lets `takeSize` bind the context
// on size changes; before that it must not touch it.
void X11Window::internalCreateGLContext()
{
    m_context->create(m_x->window);
    m_contextCreated = true;
}

// Releases in reverse order of dependence: the context before the window it draws on, and the
// connection last. The ids are zeroed on the way, and a second call returns at once because the
// display is null by then.
void X11Window::terminate()
{
    Native& x = *m_x;
    if (!x.display)
        return;
    for (const Cursor cursor : x.cursors)
        XFreeCursor(x.display, cursor);
    x.cursors.clear();
    x.cursor = 0;
    if (x.blankCursor)
        XFreeCursor(x.display, x.blankCursor);
    x.blankCursor = 0;

    m_context->terminate();
    m_contextCreated = false;

    if (x.window)
        XDestroyWindow(x.display, x.window);
    x.window = 0;
    if (x.colormap)
        XFreeColormap(x.display, x.colormap);
    x.colormap = 0;
    XCloseDisplay(x.display);
    x.display = nullptr;
    x.mapped = false;
    x.ownsSelection = {};
}

// Only sends the request. `m_position` changes when the resulting `ConfigureNotify` is polled, so
// reading it straight after this call still gives the old place.
void X11Window::move(const Point& pos)
{
    Native& x = *m_x;
    if (!x.display)
        return;
    leaveEmulatedMaximize();
    XMoveWindow(x.display, x.window, pos.x, pos.y);
    XFlush(x.display);
}

// A size below the minimum in either direction is ignored as a whole, not raised to fit: with a
// minimum of 600x480, asking for 800x400 changes nothing.
void X11Window::resize(const Size& size)
{
    Native& x = *m_x;
    if (size.width() < m_minimumSize.width() || size.height() < m_minimumSize.height() || !x.display)
        return;
    leaveEmulatedMaximize();
    // The stored size follows when the window system confirms the change.
    XResizeWindow(x.display, x.window, unsigned(size.width()), unsigned(size.height()));
    XFlush(x.display);
}

// The two cases need opposite orders: with a manager the states are written before mapping, while
// the emulated ones are applied to the window after it.
void X11Window::show()
{
    Native& x = *m_x;
    m_hidden = false;
    if (!x.display)
        return;
    const bool managed = windowManagerSupports("_NET_WM_STATE");
    if (managed) {
        // A window manager reads the states a window asks for when the window is mapped.
        std::vector<Atom> states;
        if (m_maximized) {
            states.push_back(x.atoms.netWmStateMaximizedVert);
            states.push_back(x.atoms.netWmStateMaximizedHorz);
        }
        if (m_fullscreen)
            states.push_back(x.atoms.netWmStateFullscreen);
        // Written even when the list is empty, so that states left from an earlier showing do not
        // come back.
        XChangeProperty(x.display, x.window, x.atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(states.data()), int(states.size()));
    }
    XMapRaised(x.display, x.window);
    if (!managed) {
        // Fullscreen goes first when both flags are set; the maximised flag stays set meanwhile.
        if (m_fullscreen)
            applyFullscreen();
        else if (m_maximized)
            applyMaximized();
    }
    XFlush(x.display);
}

void X11Window::hide()
{
    Native& x = *m_x;
    m_hidden = true;
    if (!x.display)
        return;
    // Withdrawing, unlike a plain unmap, also sends the root a synthetic unmap notice, so a
    // manager lets go of the window even if it is iconified. `m_visible` follows later, with
    // `UnmapNotify`.
    XWithdrawWindow(x.display, x.window, x.screen);
    XFlush(x.display);
}

void X11Window::maximize()
{
    // While hidden the wish waits for `show`.
    const bool wasMaximized = m_maximized;
    m_maximized = true;
    if (m_hidden || !m_x->display)
        return;
    // With a manager, a repeated call sends nothing. Without one, it covers the display again,
    // which also brings back a window whose size has changed since.
    if (!wasMaximized || !windowManagerSupports("_NET_WM_STATE"))
        applyMaximized();
}

// `move` and `resize` call this before their request. With a manager the flag is left alone,
// because the `PropertyNotify` case sets it from the manager's own state; a fullscreen or hidden
// window keeps its flag too.
void X11Window::leaveEmulatedMaximize()
{
    // Without a window manager, placing the window by hand is what restoring it means.
    if (m_maximized && !m_fullscreen && !m_hidden && !windowManagerSupports("_NET_WM_STATE"))
        m_maximized = false;
}

void X11Window::applyMaximized()
{
    Native& x = *m_x;
    if (windowManagerSupports("_NET_WM_STATE")) {
        requestWmState(x, true, x.atoms.netWmStateMaximizedVert, x.atoms.netWmStateMaximizedHorz);
    } else {
        coverDisplay(x, getDisplaySize());
    }
    XFlush(x.display);
}

void X11Window::setFullscreen(bool fullscreen)
{
    if (fullscreen == m_fullscreen)
        return;
    m_fullscreen = fullscreen;
    Native& x = *m_x;
    // Saved before the window is made to cover the display, since later configure events overwrite
    // the position and size. It is saved for a hidden window as well, as `show` may apply
    // fullscreen later.
    if (fullscreen)
        x.savedPlacement = {m_position, m_size, m_maximized};
    if (!x.display || m_hidden)
        return;
    applyFullscreen();
}

// Follows `m_fullscreen`, so the caller sets that first. In emulation, a window of 800x600 at
// (100, 50) is stretched over the display and raised; leaving puts it back at (100, 50) with
// 800x600, or covers the display again if it was maximised before.
void X11Window::applyFullscreen()
{
    Native& x = *m_x;
    if (windowManagerSupports("_NET_WM_STATE")) {
        requestWmState(x, m_fullscreen, x.atoms.netWmStateFullscreen, None);
    } else if (m_fullscreen) {
        coverDisplay(x, getDisplaySize());
        XRaiseWindow(x.display, x.window);
    } else if (x.savedPlacement.maximized) {
        applyMaximized();
    } else {
        const Native::Placement& placement = x.savedPlacement;
        XMoveResizeWindow(x.display, x.window, placement.position.x, placement.position.y,
                          unsigned(placement.size.width()), unsigned(placement.size.height()));
    }
    XFlush(x.display);
}

// Asks the server on each call and caches nothing, so a manager that starts or exits while the
// program runs is noticed. The cost is several round trips per call.
bool X11Window::windowManagerSupports(const char* atomName) const
{
    const Native& x = *m_x;
    if (!x.display)
        return false;
    // A compliant manager names a child window of its own on the root and lists what it supports.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x.display, x.root, x.atoms.netSupportingWmCheck, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &remaining, &data) != Success ||
        !data || count == 0) {
        if (data)
            XFree(data);
        return false;
    }
    XFree(data);

    // True only looks the atom up. A name nobody has interned cannot be in the manager's list, so
    // `None` settles the answer.
    const Atom wanted = XInternAtom(x.display, atomName, True);
    if (wanted == None)
        return false;
    // The pointer still holds the freed address from the first query; it is cleared so that the
    // test below sees only this call's result.
    data = nullptr;
    if (XGetWindowProperty(x.display, x.root, x.atoms.netSupported, 0, 4096, False, XA_ATOM, &type, &format, &count,
                           &remaining, &data) != Success ||
        !data) {
        return false;
    }
    const Atom* supported = reinterpret_cast<const Atom*>(data);
    const bool found = std::find(supported, supported + count, wanted) != supported + count;
    XFree(data);
    return found;
}

// `XPending` also flushes the output buffer, so requests still waiting there go out at the latest
// here. The loop ends once no event is queued, without blocking.
void X11Window::poll()
{
    processKeyRepeat();
    Native& x = *m_x;
    if (x.display) {
        while (XPending(x.display)) {
            XEvent event;
            XNextEvent(x.display, &event);
            handleEvent(&event);
        }
    }
    // Runs after the queue is empty, so it works with the position, size and maximised flag the
    // events have just set.
    updateUnmaximizedCoords();
}

// The pointer must lead to a whole `XEvent`, not to one of its members: the key and button
// handlers cast it back to that type.
void X11Window::handleEvent(void* nativeEvent)
{
    Native& x = *m_x;
    XEvent& event = *static_cast<XEvent*>(nativeEvent);
    if (event.xany.window != x.window && event.type != SelectionRequest)
        return;

    switch (event.type) {
    case ConfigureNotify: {
        Window child = 0;
        int rootX = 0, rootY = 0;
        // With a window manager the reported place is inside its frame; the screen position is what counts.
        XTranslateCoordinates(x.display, x.window, x.root, 0, 0, &rootX, &rootY, &child);
        m_position = Point(rootX, rootY);
        // Not forced: a plain move also sends `ConfigureNotify`, and the unchanged size then
        // triggers no resize callback.
        takeSize(event.xconfigure.width, event.xconfigure.height, false);
        break;
    }
    case MapNotify: {
        x.mapped = true;
        // Has to come before `takeSize`, which drops sizes while the window is not visible. The
        // forced call then catches up with changes made meanwhile and reports the size on each
        // mapping, even an unchanged one.
        m_visible = true;
        XWindowAttributes attributes{};
        XGetWindowAttributes(x.display, x.window, &attributes);
        takeSize(attributes.width, attributes.height, true);
        updateCursor();
        // Without a window manager nobody else gives the shown window the keyboard.
        if (!windowManagerSupports("_NET_WM_STATE"))
            XSetInputFocus(x.display, x.window, RevertToParent, CurrentTime);
        break;
    }
    case UnmapNotify:
        x.mapped = false;
        m_visible = false;
        break;
    case FocusIn:
    case FocusOut:
        // These details tell of focus moving to or from a child window, or following the pointer;
        // neither means that this window itself gained or lost the keyboard.
        if (event.xfocus.detail == NotifyInferior || event.xfocus.detail == NotifyPointer)
            break;
        m_focused = event.type == FocusIn;
        if (m_focused) {
            // The user has seen the window: no more call for attention.
            if (XWMHints* hints = XGetWMHints(x.display, x.window)) {
                hints->flags &= ~XUrgencyHint;
                XSetWMHints(x.display, x.window, hints);
                XFree(hints);
            }
        }
        // Done on gaining as well as losing focus: a key let go while another window has the
        // keyboard sends no release here and would otherwise stay down and keep repeating.
        releaseAllKeys();
        break;
    case ClientMessage:
        if (event.xclient.message_type == x.atoms.wmProtocols) {
            const Atom protocol = Atom(event.xclient.data.l[0]);
            if (protocol == x.atoms.wmDeleteWindow) {
                // The request only reaches the callback. The window stays open until the
                // application itself acts on it.
                if (m_onClose)
                    m_onClose();
            } else if (protocol == x.atoms.netWmPing) {
                // The answer is the same message sent back with the root as its window; the data
                // stays untouched, as the manager recognises its ping by it.
                event.xclient.window = x.root;
                XSendEvent(x.display, x.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
            }
        }
        break;
    case PropertyNotify:
        // Skipped without a manager, where the maximised flag is emulated and the property does
        // not describe it.
        if (event.xproperty.atom == x.atoms.netWmState && windowManagerSupports("_NET_WM_STATE")) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(x.display, x.window, x.atoms.netWmState, 0, 64, False, XA_ATOM, &type, &format,
                                   &count, &remaining, &data) == Success &&
                data) {
                const Atom* states = reinterpret_cast<const Atom*>(data);
                const auto has = [&](Atom state) { return std::find(states, states + count, state) != states + count; };
                // A manager can maximise in one direction only; just the two states together count
                // as maximised.
                m_maximized = has(x.atoms.netWmStateMaximizedVert) && has(x.atoms.netWmStateMaximizedHorz);
                if (has(x.atoms.netWmStateHidden))
                    m_visible = false;
                XFree(data);
            }
        }
        break;
    case KeyPress:
    case KeyRelease:
        handleKey(&event, event.type == KeyPress);
        break;
    case ButtonPress:
    case ButtonRelease:
        handleButton(&event, event.type == ButtonPress);
        break;
    case MotionNotify: {
        m_inputEvent.keyboardModifiers = modifiersOf(event.xmotion.state);
        m_inputEvent.reset(Fw::MouseMoveInputEvent);
        // While a button holds the pointer, it may leave the window: the position stays on the client area.
        const Point newPos(std::clamp(event.xmotion.x, 0, std::max(m_size.width(), 0)),
                           std::clamp(event.xmotion.y, 0, std::max(m_size.height(), 0)));
        // Taken before `mousePos` is overwritten. With a client width of 800 and the last x at
        // 790, an event at x = 850 is clamped to 800 and reports a move of 10, not 60.
        m_inputEvent.mouseMoved = newPos - m_inputEvent.mousePos;
        m_inputEvent.mousePos = newPos;
        deliverInputEvent();
        break;
    }
    case SelectionRequest:
        handleSelectionRequest(&event);
        break;
    case SelectionClear:
        handleSelectionClear(&event);
        break;
    default:
        break;
    }
}

void X11Window::takeSize(int width, int height, bool force)
{
    // Drivers that take a surface's size when a context is bound need it bound again after a resize:
    // every size change of the shown window makes the context current again (an iconified window is
    // not shown).
    if (m_visible && m_contextCreated)
        m_context->makeCurrent();
    // Out-of-range values are pulled to the nearest limit: 8000x20 becomes 7680x32.
    const Size size(std::clamp(width, kMinClientWidth, kMaxClientWidth),
                    std::clamp(height, kMinClientHeight, kMaxClientHeight));
    // A size that arrives while the window is unmapped is dropped; `MapNotify` asks for the
    // current one later.
    if (!m_visible || (!force && size == m_size))
        return;
    m_size = size;
    if (m_onResize)
        m_onResize(m_size);
}

void X11Window::handleKey(void* nativeEvent, bool press)
{
    Native& x = *m_x;
    XKeyEvent& event = static_cast<XEvent*>(nativeEvent)->xkey;
    m_inputEvent.keyboardModifiers = modifiersOf(event.state);

    // Group 0, level 0 is the symbol without Shift, so press and release give the same key even if
    // Shift changes in between.
    const KeySym unshifted = XkbKeycodeToKeysym(x.display, KeyCode(event.keycode), 0, 0);
    const Fw::Key key = x11keys::keyCode(unshifted, (event.state & x.numLockMask) != 0);

    // A repeat shows as a release at, say, time 5000 followed by a press of the same key at 5000;
    // that release is swallowed and the key stays down. The queue is checked first because
    // `XPeekEvent` blocks when it is empty.
    if (!press) {
        // Without detectable auto-repeat a held key sends release and press with the same time stamp.
        if (!x.detectableAutoRepeat && XEventsQueued(x.display, QueuedAfterReading)) {
            XEvent next;
            XPeekEvent(x.display, &next);
            if (next.type == KeyPress && next.xkey.keycode == event.keycode && next.xkey.time == event.time)
                return;
        }
        processKeyUp(key);
        return;
    }

    // Alt+F4 is the window system's close shortcut, whoever handles it.
    if ((event.state & Mod1Mask) && unshifted == XK_F4) {
        if (m_onClose)
            m_onClose();
        return;
    }
    // The key event goes first, so handlers see the key before the text it types.
    processKeyDown(key);

    // Text typed with Alt held is a shortcut, not text.
    if (event.state & Mod1Mask)
        return;
    char text[32];
    KeySym typed = NoSymbol;
    // Gives Latin-1 bytes with Shift and the locks applied, and sends each printable byte as its
    // own text event. Ctrl+C gives byte 3, which the filter below drops, as it does for Enter (13)
    // and Delete (127).
    const int length = XLookupString(&event, text, sizeof(text), &typed, nullptr);
    for (int i = 0; i < length; ++i) {
        // The unsigned type matters for accented letters: 0xE9 is 233 here, but would be -23 in a
        // signed `char` and be dropped as a control code.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 32 || byte == 127)
            continue;
        m_inputEvent.reset(Fw::KeyTextInputEvent);
        m_inputEvent.keyText = std::string(1, char(byte));
        deliverInputEvent();
    }
}

void X11Window::handleButton(void* nativeEvent, bool press)
{
    const XButtonEvent& event = static_cast<XEvent*>(nativeEvent)->xbutton;
    m_inputEvent.keyboardModifiers = modifiersOf(event.state);

    if (event.button == Button4 || event.button == Button5) {
        // Wheel steps come as presses of buttons 4 and 5; their releases say nothing more.
        if (!press)
            return;
        m_inputEvent.reset(Fw::MouseWheelInputEvent);
        m_inputEvent.mouseButton = Fw::MouseMidButton;
        m_inputEvent.wheelDirection = event.button == Button4 ? Fw::MouseWheelUp : Fw::MouseWheelDown;
        deliverInputEvent();
        return;
    }

    Fw::MouseButton button;
    switch (event.button) {
    case Button1:
        button = Fw::MouseLeftButton;
        break;
    case Button2:
        button = Fw::MouseMidButton;
        break;
    case Button3:
        button = Fw::MouseRightButton;
        break;
    case 8:
        button = Fw::MouseXButton1;
        break;
    case 9:
        button = Fw::MouseXButton2;
        break;
    default:
        // Horizontal wheel steps and further buttons have no meaning here.
        return;
    }
    m_inputEvent.reset(press ? Fw::MousePressInputEvent : Fw::MouseReleaseInputEvent);
    m_inputEvent.mouseButton = button;
    // Recorded before delivery, so the button state is already up to date when a handler runs.
    setMouseButtonState(button, press);
    deliverInputEvent();
}

void X11Window::swapBuffers()
{
    m_context->swapBuffers();
}

// Calls are counted, so each `hideMouse` needs its own `showMouse`: after two hides one show
// leaves the count at -1 and the pointer hidden. The count may also rise above 0, and then a
// single hide does not hide it.
void X11Window::showMouse()
{
    ++m_x->mouseShowCount;
    updateCursor();
}

void X11Window::hideMouse()
{
    --m_x->mouseShowCount;
    updateCursor();
}

// Hiding wins over the chosen cursor, which is kept and returns when the count is back at 0. With
// neither, the window has no cursor of its own and shows its parent's.
void X11Window::updateCursor()
{
    Native& x = *m_x;
    if (!x.display)
        return;
    if (x.mouseShowCount < 0)
        XDefineCursor(x.display, x.window, x.blankCursor);
    else if (x.cursor)
        XDefineCursor(x.display, x.window, x.cursor);
    else
        XUndefineCursor(x.display, x.window);
    XFlush(x.display);
}

void X11Window::setMouseCursor(int cursorId)
{
    Native& x = *m_x;
    // An unknown id keeps the current cursor; with three cursors loaded, 0 to 2 are valid.
    if (cursorId < 0 || size_t(cursorId) >= x.cursors.size())
        return;
    x.cursor = x.cursors[size_t(cursorId)];
    updateCursor();
}

void X11Window::restoreMouseCursor()
{
    m_x->cursor = 0;
    updateCursor();
}

void X11Window::displayFatalError(const std::string& message)
{
    x11::showFatalDialog(message, m_x->window);
}

// `XSetWMHints` replaces the whole property, so the existing hints are read first and only the
// urgency bit is added. The bit stays until `FocusIn` clears it.
void X11Window::flash()
{
    Native& x = *m_x;
    if (!x.display)
        return;
    XWMHints* hints = XGetWMHints(x.display, x.window);
    XWMHints fresh{};
    XWMHints* target = hints ? hints : &fresh;
    target->flags |= XUrgencyHint;
    XSetWMHints(x.display, x.window, target);
    if (hints)
        XFree(hints);
    XFlush(x.display);
}

void X11Window::setTitle(const std::string& title)
{
    Native& x = *m_x;
    if (!x.display)
        return;
    // WM_NAME's STRING type is Latin-1 already; _NET_WM_NAME is UTF-8.
    XChangeProperty(x.display, x.window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    // An é is the single byte E9 in the first property and becomes the two bytes C3 A9 in this
    // one.
    const std::string utf8 = stdext::latin1_to_utf8(title);
    XChangeProperty(x.display, x.window, x.atoms.netWmName, x.atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
    XFlush(x.display);
}

// May be called before `init`: the value is stored, and `internalCreateWindow` publishes it. The
// current size is not changed, even if it is now too small.
void X11Window::setMinimumSize(const Size& minimumSize)
{
    m_minimumSize = minimumSize;
    updateMinimumSizeHints();
}

void X11Window::updateMinimumSizeHints()
{
    Native& x = *m_x;
    if (!x.display)
        return;
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PPosition | PWinGravity;
    hints->min_width = std::max(m_minimumSize.width(), 1);
    hints->min_height = std::max(m_minimumSize.height(), 1);
    hints->x = m_position.x;
    hints->y = m_position.y;
    // Positions name the client area, not the manager's frame.
    hints->win_gravity = StaticGravity;
    XSetWMNormalHints(x.display, x.window, hints);
    XFree(hints);
}

void X11Window::setVerticalSync(bool enable)
{
    m_context->setVerticalSync(enable);
}

void X11Window::setIcon(const std::string& file)
{
    Size size;
    int channels = 0;
    std::vector<uint8_t> pixels;
    // The loader comes from `setImageLoader`; with none installed, this logs an error and the icon
    // stays as it was.
    if (!m_imageLoader || !m_imageLoader(file, size, channels, pixels)) {
        g_logger.traceError("unable to load icon file {}", file);
        return;
    }
    setIconImage(size, channels, pixels);
}

void X11Window::setIconImage(const Size& size, int channels, const std::vector<uint8_t>& pixels)
{
    if (channels != 4) {
        g_logger.error("the app icon must have 4 channels");
        return;
    }
    // Negative sides count as 0, and the product is formed in `size_t`, not `int`. A buffer
    // shorter than 4 bytes per pixel is refused, since the loop below reads that many; surplus
    // bytes are ignored.
    const size_t count = size_t(std::max(size.width(), 0)) * size_t(std::max(size.height(), 0));
    if (count == 0 || pixels.size() < count * 4)
        return;
    Native& x = *m_x;
    if (!x.display)
        return;
    // Width, height, then one ARGB pixel per item; format-32 items are longs to Xlib.
    std::vector<unsigned long> icon;
    icon.reserve(count + 2);
    icon.push_back(unsigned(size.width()));
    icon.push_back(unsigned(size.height()));
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &pixels[i * 4];
        // Turns RGBA bytes into one number: 10 20 30 FF in hex becomes FF102030. The casts come
        // before the shifts because an alpha of 128 or more, shifted by 24 as an `int`, would run
        // into the sign bit.
        icon.push_back((unsigned long)p[3] << 24 | (unsigned long)p[0] << 16 | (unsigned long)p[1] << 8 | p[2]);
    }
    XChangeProperty(x.display, x.window, x.atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icon.data()), int(icon.size()));
    XFlush(x.display);
}

// This is the whole X screen, which spans all monitors when several are joined into one, so
// centring and emulated fullscreen refer to that area.
Size X11Window::getDisplaySize()
{
    Native& x = *m_x;
    if (!x.display)
        return {};
    return Size(DisplayWidth(x.display, x.screen), DisplayHeight(x.display, x.screen));
}

std::string X11Window::getPlatformType()
{
    return m_context->platformName();
}

unsigned long X11Window::nativeWindow() const
{
    return m_x->window;
}

void X11Window::sync()
{
    // False keeps the events that arrive during the wait in the queue; True would discard them
    // before `poll` sees them.
    if (m_x->display)
        XSync(m_x->display, False);
}
