#pragma once

#include "framework/core/const.h"

#include <string_view>

// Style words to the enumerations that widgets and layouts use. Each lower-cases and trims its text,
// then compares it exactly with its words; none raises an error or allocates.

/// "topleft" 5 ... "center" 48; any other text 0.
Fw::AlignmentFlag translateAlignment(std::string_view text);
/// "left", "right", "top", "bottom", "horizontalcenter", "verticalcenter", each also under its alias tag;
/// any other text Fw::AnchorNone.
Fw::AnchorEdge translateAnchorEdge(std::string_view text);
/// "first" or "last"; any other text Fw::AutoFocusNone.
Fw::AutoFocusPolicy translateAutoFocusPolicy(std::string_view text);
/// The state words of style conditions; any other text Fw::InvalidState.
Fw::WidgetState translateState(std::string_view text);
