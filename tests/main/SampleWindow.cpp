/*
 * Tests use this code to look at and operate the client's window from outside, over an X
 * connection separate from the client's. The constructor finds the window by its title and records
 * where it lies on the screen. Pixels are then read at window coordinates with XGetImage, while
 * input goes through XTest, which takes screen coordinates, so `m_origin` is added to each click.
 * Everything but `isShown` relies on a window having been found, so callers check `isShown` first.
 * Input calls return once the X server has handled the events; whether the client has reacted is
 * seen by polling with `waitFor`.
 */
#include "SampleWindow.h"

#include "support/PngWriter.h"
#include "support/PumpUntil.h"
#include "support/X11CloseRequest.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

/// The top-level window whose WM_NAME is `title`, if one exists.
std::optional<Window> findWindow(Display* display, const std::string& title)
{
    // The query lists the root's direct children only, so a window that a window manager has put
    // inside a frame of its own is not found.
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        // Xlib allocates both the name and the list of children, so each is given back with XFree.
        // A window without a name is passed over.
        if (XFetchName(display, children[i], &name) && name) {
            if (title == name)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

/// Waits until the window named `title` is mapped; the client maps it on its own connection, so the
/// server may see our query first.
std::optional<Window> waitForShownWindow(Display* display, const std::string& title)
{
    // Refreshed on every try. After a timeout it may still hold a window that exists but is not
    // viewable, so the result of the wait decides what is returned.
    std::optional<Window> shown;
    const auto isShown = [&] {
        shown = findWindow(display, title);
        XWindowAttributes attributes{};
        return shown && XGetWindowAttributes(display, *shown, &attributes) && attributes.map_state == IsViewable;
    };
    return pumpUntil([] {}, isShown, 30s, 20ms) ? shown : std::nullopt;
}

// Expects red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, as the fixed shifts show:
// 0x336699 gives 51, 102, 153.
std::array<int, 3> rgbOf(const XImage* image, unsigned long value)
{
    return {int((value & image->red_mask) >> 16), int((value & image->green_mask) >> 8), int(value & image->blue_mask)};
}

// Ends in "; " so that several descriptions can be joined as they are: "(10, 20) is 255 0 0; ".
std::string describe(const Point& at, const std::array<int, 3>& rgb)
{
    return "(" + std::to_string(at.x) + ", " + std::to_string(at.y) + ") is " + std::to_string(rgb[0]) + " " +
           std::to_string(rgb[1]) + " " + std::to_string(rgb[2]) + "; ";
}

} // namespace

// Changes the environment of the test process itself, which a child inherits when it starts, so
// this has to run before the client is launched.
fs::path copySampleFolder(const TempDir& temp)
{
    const fs::path work = temp.path() / "sample";
    const fs::path home = temp.path() / "home";
    // Without the recursive option, only the files directly in the folder would be copied, not its
    // subfolders.
    fs::copy(VELMORA_SAMPLE_DIR, work, fs::copy_options::recursive);
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    setenv("VELMORA_NO_DIALOGS", "1", 1);
    return work;
}

// With no display, or no window in time, `m_window` stays empty and `isShown` returns false; the
// constructor itself reports nothing.
SampleWindow::SampleWindow() : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    m_window = waitForShownWindow(m_display, "Velmora sample");
    Window child = 0;
    // Turns the window's own (0, 0) into a position on the root window. `child` is an output the
    // call demands and is not used.
    if (m_window)
        XTranslateCoordinates(m_display, *m_window, DefaultRootWindow(m_display), 0, 0, &m_origin.x, &m_origin.y,
                              &child);
}

SampleWindow::~SampleWindow()
{
    if (m_display)
        XCloseDisplay(m_display);
}

// A pixel that can't be read comes back as -1 in each channel, a value no real colour has.
std::array<int, 3> SampleWindow::pixel(int x, int y) const
{
    XImage* image = XGetImage(m_display, *m_window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return {-1, -1, -1};
    const std::array<int, 3> rgb = rgbOf(image, XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return rgb;
}

// An empty result means that all points matched in the same try. Otherwise it describes the
// mismatches of the last try, with the colours seen then. With a tolerance of 2, an expected 100
// accepts 98 to 102.
std::string SampleWindow::waitFor(const std::vector<PixelProbe>& probes, int tolerance) const
{
    std::string missing;
    const auto allShown = [&] {
        // Each try starts afresh, so that points which have come right since are not reported.
        missing.clear();
        for (const auto& [at, expected] : probes) {
            const std::array<int, 3> actual = pixel(at.x, at.y);
            for (size_t i = 0; i < 3; ++i)
                if (std::abs(actual[i] - expected[i]) > tolerance) {
                    // One wrong channel is enough; leaving the loop keeps the point from being
                    // listed up to three times.
                    missing += describe(at, actual);
                    break;
                }
        }
        return missing.empty();
    };
    pumpUntil([] {}, allShown, 30s, 20ms);
    return missing;
}

// Fetches the rectangle in one request, so all pixels come from the same moment and the server is
// asked once. Rows and columns count from the rectangle's corner, not the window's.
int SampleWindow::countPixels(int x, int y, int width, int height, const std::array<int, 3>& colour) const
{
    XImage* image = XGetImage(m_display, *m_window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return 0;
    int count = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const std::array<int, 3> rgb = rgbOf(image, XGetPixel(image, column, row));
            if (std::abs(rgb[0] - colour[0]) <= 2 && std::abs(rgb[1] - colour[1]) <= 2 &&
                std::abs(rgb[2] - colour[2]) <= 2)
                ++count;
        }
    XDestroyImage(image);
    return count;
}

void SampleWindow::click(int x, int y, unsigned int button) const
{
    // The pointer moves first because a button event takes place wherever the pointer is. With the
    // window at (100, 50), a click at (10, 20) goes to (110, 70); -1 means the screen the pointer
    // is on.
    XTestFakeMotionEvent(m_display, -1, m_origin.x + x, m_origin.y + y, CurrentTime);
    XTestFakeButtonEvent(m_display, button, True, CurrentTime);
    XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    XSync(m_display, False);
}

void SampleWindow::type(KeySym key, unsigned int modifiers) const
{
    // Only Control and Shift are handled; other bits in `modifiers` have no effect. The key codes
    // are kept so that exactly the keys pressed here are released below.
    std::vector<KeyCode> held;
    if (modifiers & ControlMask)
        held.push_back(XKeysymToKeycode(m_display, XK_Control_L));
    if (modifiers & ShiftMask)
        held.push_back(XKeysymToKeycode(m_display, XK_Shift_L));
    for (const KeyCode code : held)
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), True, CurrentTime);
    XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), False, CurrentTime);
    // The server would treat a modifier left down as held for every later key and click.
    for (const KeyCode code : held)
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    XSync(m_display, False);
}

void SampleWindow::typeText(const std::string& text) const
{
    for (const char c : text) {
        // XStringToKeysym expects the name of a symbol. Letters and digits are named by
        // themselves, but the space, dot and colon have names of their own and are mapped by hand.
        const KeySym key = c == ' '   ? XK_space
                           : c == '.' ? XK_period
                           : c == ':' ? XK_colon
                                      : XStringToKeysym(std::string(1, c).c_str());
        // A symbol on the key's second level, as the colon is, needs Shift.
        const bool shifted = XkbKeycodeToKeysym(m_display, XKeysymToKeycode(m_display, key), 0, 0) != key;
        type(key, shifted ? ShiftMask : 0);
    }
}

// Goes to the end of the line and deletes backwards 32 times, so a text of up to 32 characters is
// removed. A longer one would keep its beginning.
void SampleWindow::clearField() const
{
    type(XK_End);
    for (int i = 0; i < 32; ++i)
        type(XK_BackSpace);
}

void SampleWindow::logIn(const std::string& account, const std::string& password) const
{
    // The login window's account and password edits, emptied first, and its button.
    const Point at = loginWindowAt();
    // For the default 800 by 600 window, `loginWindowAt` gives (260, 200), so the clicks land at
    // (440, 267) and (440, 291), then at (486, 370) for the button. The window must still have
    // that size, since the positions do not follow a `resize`.
    for (const auto& [y, text] : {std::pair{67, &account}, std::pair{91, &password}}) {
        click(at.x + 180, at.y + y);
        clearField();
        typeText(*text);
    }
    click(at.x + 226, at.y + 170);
}

void SampleWindow::resize(int width, int height)
{
    // From the screen's corner, so that the whole window stays on the screen, where its pixels can be read.
    XMoveResizeWindow(m_display, *m_window, 0, 0, unsigned(width), unsigned(height));
    XSync(m_display, False);
    Window child = 0;
    // The move has changed the window's place on the screen. Clicks add `m_origin`, so an old
    // value would send them to the wrong spot.
    XTranslateCoordinates(m_display, *m_window, DefaultRootWindow(m_display), 0, 0, &m_origin.x, &m_origin.y, &child);
}

void SampleWindow::close() const
{
    sendCloseRequest(m_display, *m_window);
}

void SampleWindow::saveScreenshot(const fs::path& file) const
{
    // The size is asked for each time because `resize` may have changed it.
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, *m_window, &attributes);
    XImage* image = XGetImage(m_display, *m_window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                              AllPlanes, ZPixmap);
    if (!image)
        return;
    // The callback reads from `image`, so the image can be destroyed only after the whole PNG has
    // been built. Alpha is always 255, fully opaque.
    const std::string png =
        PngWriter::rgbaFile(attributes.width, attributes.height, [image](int x, int y) -> std::array<uint8_t, 4> {
            const std::array<int, 3> rgb = rgbOf(image, XGetPixel(image, x, y));
            return {uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2]), 255};
        });
    XDestroyImage(image);
    // An ofstream does not create missing folders, so they are made first.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << png;
}
