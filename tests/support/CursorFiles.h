#pragma once

#include <string>

/// The mouse-cursor files that start-up loads from "/cursors/cursors": one arrow of 32x32 RGBA pixels.
namespace cursor_files {

/// "cursors.qvml": the arrow with its hot spot at the tip.
std::string description();
/// "arrow.png": the tip at the top left, a white body in a black outline.
std::string arrowPng();

} // namespace cursor_files
