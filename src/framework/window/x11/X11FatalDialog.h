#pragma once

#include <string>

namespace x11 {

/// The environment variable that turns the dialog off (any value but "0"): tests and unattended runs
/// set it, so that a Fatal message never waits for a user.
inline constexpr const char* kNoDialogsVariable = "VELMORA_NO_DIALOGS";

/// Shows a Fatal message (Latin-1) in a small modal window titled "FATAL ERROR", over `owner` when
/// that is a window id, and returns when the user closes it. Does nothing when no X display can be
/// opened or when dialogs are turned off.
void showFatalDialog(const std::string& message, unsigned long owner);

} // namespace x11
