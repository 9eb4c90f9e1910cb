#pragma once

#include "framework/core/const.h"

#include <string>

// Style words to the enumerations that widgets and layouts use. Each lower-cases and trims its text,
// then compares it exactly with its words; none raises an error.

/// "topleft" 5 ... "center" 48; any other text 0.
Fw::AlignmentFlag translateAlignment(std::string text);
/// "left", "right", "top", "bottom", "horizontalcenter", "verticalcenter", each also under its alias tag;
/// any other text Fw::AnchorNone.
Fw::AnchorEdge translateAnchorEdge(std::string text);
/// "first" or "last"; any other text Fw::AutoFocusNone.
Fw::AutoFocusPolicy translateAutoFocusPolicy(std::string text);
/// The state words of style conditions; any other text Fw::InvalidState.
Fw::WidgetState translateState(std::string text);
