/*
 * Binds the global window reference to one X11 window object.
 */
#include "framework/window/x11/X11Window.h"

namespace {
X11Window g_x11Window;
} // namespace

PlatformWindow& g_window = g_x11Window;
