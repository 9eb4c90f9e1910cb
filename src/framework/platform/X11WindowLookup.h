#pragma once

#include <optional>
#include <string_view>
#include <sys/types.h>

/// Top-level windows of the X display named by DISPLAY; private to the platform area. Without a
/// display every lookup finds nothing.
namespace X11WindowLookup {

/// True when a top-level window whose WM_CLASS class is `windowClass` exists.
bool windowExists(std::string_view windowClass);

/// The process that owns such a window on this machine (_NET_WM_PID, trusted only when the window's
/// WM_CLIENT_MACHINE, if set, names this host); nothing when no window or no usable owner is found.
std::optional<pid_t> findWindowOwner(std::string_view windowClass);

} // namespace X11WindowLookup
