#pragma once

#include <X11/Xlib.h>

/// Asks a window to close as a window manager does when the user clicks its close button: a
/// WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, sent from the caller's own connection.
inline void sendCloseRequest(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}
