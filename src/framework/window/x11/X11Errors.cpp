/*
 * Decides what an X error leads to: onError logs it or, while trapErrors runs a step, keeps its
 * code for the caller. The trap state is one pair of globals, so trapped steps must not nest or
 * overlap between threads.
 */
#include "framework/window/x11/X11Errors.h"

#include "framework/core/Logger.h"
#include "framework/window/x11/X11FatalDialog.h"

namespace {

/// While a step traps errors, the last one is kept instead of logged.
bool g_trapping = false;
int g_lastError = 0;

int onError(Display* display, XErrorEvent* error)
{
    if (g_trapping) {
        g_lastError = error->error_code;
        return 0;
    }
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof(text));
    g_logger.error("X error: {} (request {}.{})", text, int(error->request_code), int(error->minor_code));
    return 0;
}

int onConnectionLost(Display*)
{
    // Marked before the message, so that a dialog for it finds the mark.
    x11::markDisplayLost();
    g_logger.fatal("Lost the connection to the X display");
    return 0;
}

} // namespace

namespace x11 {

void installErrorHandlers()
{
    XSetErrorHandler(onError);
    XSetIOErrorHandler(onConnectionLost);
}

int trapErrors(Display* display, const std::function<void()>& step)
{
    // Errors of earlier requests arrive here and are still logged.
    XSync(display, False);
    g_lastError = 0;
    g_trapping = true;
    step();
    XSync(display, False);
    g_trapping = false;
    return g_lastError;
}

} // namespace x11
