#pragma once

// Private to the X11 window's sources: the Xlib state behind X11Window.

#include "framework/util/point.h"
#include "framework/util/size.h"
#include "framework/window/x11/X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <array>
#include <string>
#include <vector>

struct X11Window::Native
{
    Display* display = nullptr;
    int screen = 0;
    Window root = 0;
    Window window = 0;
    Colormap colormap = 0;
    /// A cursor without pixels, shown while the pointer is hidden.
    Cursor blankCursor = 0;
    /// Loaded cursors; the index is the cursor id scripts use.
    std::vector<Cursor> cursors;
    /// The cursor shown, 0 for the default arrow.
    Cursor cursor = 0;
    /// Below 0 the pointer is hidden, as with a display counter.
    int mouseShowCount = 0;
    unsigned int numLockMask = 0;
    bool detectableAutoRepeat = false;
    bool mapped = false;
    /// What `maximize` and `setFullscreen` saved to come back to.
    struct Placement
    {
        Point position;
        Size size;
        bool maximized = false;
    };
    Placement savedPlacement;

    /// The text this window serves for each selection while it owns it (UTF-8).
    std::array<std::string, 2> selectionText;
    std::array<bool, 2> ownsSelection{};

    struct Atoms
    {
        Atom wmProtocols, wmDeleteWindow, netWmPing, netWmName, netWmIcon, netWmPid, netWmState,
            netWmStateMaximizedVert, netWmStateMaximizedHorz, netWmStateFullscreen, netWmStateHidden, netSupported,
            netSupportingWmCheck, utf8String, clipboard, targets, text, incr, selectionProperty;
    } atoms{};

    Atom selectionAtom(ClipboardType type) const { return type == ClipboardSelection ? XA_PRIMARY : atoms.clipboard; }
};
