#pragma once

#include "framework/graphics/desktop/DesktopGlStartup.h"

#include <string>

/// GLEW behind plain functions: its header turns every GL name into a macro of its own, which would
/// break the client's entry-point table wherever both are seen. Needs the GLX context current.
namespace glew {

/// Runs glewInit: the empty string on success, else GLEW's text for the error.
std::string init();
bool hasExtFramebufferObject();
bool hasArbFramebufferObject();
/// As GLEW loaded them; null where the driver lacks them.
desktop_gl::FramebufferExtEntryPoints framebufferExtEntryPoints();

} // namespace glew
