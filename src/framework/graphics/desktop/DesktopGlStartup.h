#pragma once

#include "framework/graphics/gl/GlLoader.h"

#include <string_view>

/// The checks and choices of the desktop OpenGL start-up, apart from GLEW and a context so that they can
/// be tried on any input.
namespace desktop_gl {

/// Whether a GL_VERSION text names OpenGL 2.0 or later: its leading number, read as C's atof reads it
/// (in every locale as in "C"). An empty text, or one that starts with no number, is not.
bool isSupportedVersion(std::string_view version);

/// The entry points of GL_EXT_framebuffer_object that stand in for the core frame-buffer functions.
struct FramebufferExtEntryPoints
{
    GlProcAddress genFramebuffers = nullptr;
    GlProcAddress deleteFramebuffers = nullptr;
    GlProcAddress bindFramebuffer = nullptr;
    GlProcAddress framebufferTexture2D = nullptr;
    GlProcAddress checkFramebufferStatus = nullptr;
    GlProcAddress generateMipmap = nullptr;
};

/// Points the six core frame-buffer entries of the client's GL table at their EXT forms when the driver
/// offers GL_EXT_framebuffer_object but not GL_ARB_framebuffer_object; otherwise leaves the table as
/// loaded. Returns whether it replaced them.
bool chooseFramebufferEntryPoints(bool hasExt, bool hasArb, const FramebufferExtEntryPoints& ext);

} // namespace desktop_gl
