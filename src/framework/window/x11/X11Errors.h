#pragma once

// Private to the X11 window and the GL backends on it: what happens to errors the X server reports.

#include <X11/Xlib.h>
#include <functional>

namespace x11 {

/// Replaces Xlib's handlers, which end the process: an error is logged, a lost connection is a Fatal
/// message. Once per display, before the first request that may fail.
void installErrorHandlers();

/// Runs `step` with the display's errors kept instead of logged, and returns the code of the last error
/// it caused (0 for none). Errors arrive asynchronously, so both ends wait for the server.
int trapErrors(Display* display, const std::function<void()>& step);

} // namespace x11
