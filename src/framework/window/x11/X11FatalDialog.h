#pragma once

#include <string>

namespace x11 {

/// The environment variable that turns the dialog off (any value but "0"): tests and unattended runs
/// set it, so that a Fatal message never waits for a user.
inline constexpr const char* kNoDialogsVariable = "VELMORA_NO_DIALOGS";

/// Shows a Fatal message (Latin-1) in a small modal window titled "FATAL ERROR", over `owner` when
/// that is a window id, and returns when the user closes it. Does nothing when no X display can be
/// opened, when dialogs are turned off or once the display was lost.
void showFatalDialog(const std::string& message, unsigned long owner);

/// The connection to the X server broke. The server may be gone or hung, or another one may answer
/// on its name by now: no dialog opens on it from then on, the message reaches standard error alone.
/// Any thread may call it.
void markDisplayLost();

} // namespace x11
