/*
 * Draws a message box with plain Xlib calls and holds the calling thread in its own event loop
 * until the user closes it. The message is wrapped first, because the number of lines and the
 * widest one set the window's fixed size, and each repaint draws from those same lines. Whether
 * dialogs are allowed is checked once on entry, before a connection is opened.
 */
#include "framework/window/x11/X11FatalDialog.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace x11 {

namespace {

constexpr int kMargin = 16;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
/// Longer lines are wrapped so that the box stays on the screen.
constexpr size_t kMaxLineLength = 90;

// Atomic because threads other than the one showing a dialog may set it. It is not reset once set.
std::atomic<bool> g_displayLost = false;

bool dialogsDisabled()
{
    const char* value = std::getenv(kNoDialogsVariable);
    return g_displayLost || (value && std::strcmp(value, "0") != 0);
}

// Splits at newlines, then cuts long lines by bytes, not at spaces: 200 characters become lines of
// 90, 90 and 20.
std::vector<std::string> wrapLines(const std::string& message)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // With "<=" an empty message still gives one empty line, and a closing newline gives an empty
    // last line.
    while (start <= message.size()) {
        size_t end = message.find('\n', start);
        if (end == std::string::npos)
            end = message.size();
        std::string line = message.substr(start, end - start);
        while (line.size() > kMaxLineLength) {
            lines.push_back(line.substr(0, kMaxLineLength));
            line.erase(0, kMaxLineLength);
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace

void markDisplayLost()
{
    g_displayLost = true;
}

void showFatalDialog(const std::string& message, unsigned long owner)
{
    if (dialogsDisabled())
        return;
    // A connection of its own: the message may come from any thread, or while the window's own
    // connection is what failed.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const int screen = DefaultScreen(display);
    // The font may be missing. The sizes then fall back to 14 pixels a line and 6 a character, and
    // the graphics context keeps its default font.
    XFontStruct* font = XLoadQueryFont(display, "fixed");
    const int lineHeight = font ? font->ascent + font->descent + 2 : 14;
    const int ascent = font ? font->ascent : 11;

    const std::vector<std::string> lines = wrapLines(message);
    int textWidth = 0;
    for (const std::string& line : lines)
        textWidth = std::max(textWidth, font ? XTextWidth(font, line.data(), int(line.size())) : int(line.size()) * 6);
    // One line of 10 characters without a font is 60 pixels wide, so the button's 80 counts: 80 +
    // 32 = 112 wide, and 14 + 48 + 26 = 88 high. The three margins lie above the text, between
    // text and button, and below the button.
    const int width = std::max(textWidth, kButtonWidth) + 2 * kMargin;
    const int height = int(lines.size()) * lineHeight + 3 * kMargin + kButtonHeight;

    const unsigned long white = WhitePixel(display, screen);
    const unsigned long black = BlackPixel(display, screen);
    const Window window = XCreateSimpleWindow(
        display, RootWindow(display, screen), (DisplayWidth(display, screen) - width) / 2,
        (DisplayHeight(display, screen) - height) / 2, unsigned(width), unsigned(height), 1, black, white);
    XStoreName(display, window, "FATAL ERROR");
    if (owner)
        XSetTransientForHint(display, window, Window(owner));
    // Equal minimum and maximum sizes ask the window manager not to resize the box, as the layout
    // is computed only once.
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
    // With this protocol, closing the box arrives as a ClientMessage; otherwise the window manager
    // may cut the connection.
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    // Selected before the window is mapped, or the first Expose could be missed and the box stay
    // empty.
    XSelectInput(display, window, ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask);

    GC gc = XCreateGC(display, window, 0, nullptr);
    if (font)
        XSetFont(display, gc, font->fid);
    XSetForeground(display, gc, black);
    XMapRaised(display, window);

    // Drawing and hit test share this position; in the 112 by 88 box the button starts at (16,
    // 46).
    const int buttonX = (width - kButtonWidth) / 2;
    const int buttonY = height - kMargin - kButtonHeight;
    for (bool open = true; open;) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case Expose:
            // The count tells how many Expose events still follow; only the last of a run
            // repaints.
            if (event.xexpose.count != 0)
                break;
            for (size_t i = 0; i < lines.size(); ++i)
                XDrawString(display, window, gc, kMargin, kMargin + ascent + int(i) * lineHeight, lines[i].data(),
                            int(lines[i].size()));
            XDrawRectangle(display, window, gc, buttonX, buttonY, kButtonWidth, kButtonHeight);
            XDrawString(display, window, gc, buttonX + kButtonWidth / 2 - 6, buttonY + kButtonHeight / 2 + ascent / 2,
                        "OK", 2);
            break;
        case KeyPress: {
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            open = !(key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space);
            break;
        }
        case ButtonPress:
            // Any mouse button counts. The right and lower edges are outside: from 16, x runs to
            // 95.
            open = !(event.xbutton.x >= buttonX && event.xbutton.x < buttonX + kButtonWidth &&
                     event.xbutton.y >= buttonY && event.xbutton.y < buttonY + kButtonHeight);
            break;
        case ClientMessage:
            open = Atom(event.xclient.data.l[0]) != deleteWindow;
            break;
        case DestroyNotify:
            open = false;
            break;
        default:
            break;
        }
    }
    XFreeGC(display, gc);
    if (font)
        XFreeFont(display, font);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}

} // namespace x11
