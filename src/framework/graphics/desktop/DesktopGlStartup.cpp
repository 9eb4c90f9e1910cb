/*
 * Checks at startup that the desktop OpenGL is recent enough, initialises GLEW and settles which
 * framebuffer functions g_gl calls. The order matters: the version is read first through
 * glGetString, and the extension flags and entry points are asked for only after glew::init. A
 * current GL context is needed throughout.
 */
#include "framework/graphics/desktop/DesktopGlStartup.h"

#include "framework/core/Logger.h"
#include "framework/graphics/GlStartup.h"
#include "framework/graphics/desktop/Glew.h"
#include "framework/graphics/gl/GlFunctions.h"

#include <cctype>
#include <charconv>

namespace desktop_gl {

bool isSupportedVersion(std::string_view version)
{
    // from_chars accepts neither leading white space nor a plus sign, so both are skipped by hand:
    // " +2.1" is read as 2.1.
    size_t start = 0;
    while (start < version.size() && std::isspace(static_cast<unsigned char>(version[start])))
        ++start;
    if (start < version.size() && version[start] == '+')
        ++start;
    double number = 0;
    const char* first = version.data() + start;
    // Parsing stops at the first character that can't continue the number: "4.6.0" gives 4.6 and
    // passes, "1.5" is too low, and empty text or leading letters yield an error and so false.
    const auto [end, error] = std::from_chars(first, version.data() + version.size(), number);
    return error == std::errc() && end != first && number >= 2.0;
}

bool chooseFramebufferEntryPoints(bool hasExt, bool hasArb, const FramebufferExtEntryPoints& ext)
{
    // The EXT functions replace the table's entries only when they are the sole choice; with ARB
    // support the table stays untouched.
    if (!hasExt || hasArb)
        return false;
    g_gl.glGenFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(ext.genFramebuffers);
    g_gl.glDeleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(ext.deleteFramebuffers);
    g_gl.glBindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(ext.bindFramebuffer);
    g_gl.glFramebufferTexture2D = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(ext.framebufferTexture2D);
    g_gl.glCheckFramebufferStatus = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(ext.checkFramebufferStatus);
    g_gl.glGenerateMipmap = reinterpret_cast<PFNGLGENERATEMIPMAPPROC>(ext.generateMipmap);
    return true;
}

} // namespace desktop_gl

void startGlFlavour()
{
    // A loader without even glGetString offers no OpenGL at all.
    const GLubyte* version = g_gl.glGetString ? g_gl.glGetString(GL_VERSION) : nullptr;
    // A null version becomes empty text, which fails the check like any unreadable one.
    if (!desktop_gl::isSupportedVersion(version ? reinterpret_cast<const char*>(version) : ""))
        g_logger.fatal("Your device doesn't support OpenGL >= 2.0, try to use DX version or install graphics drivers.");
    if (const std::string error = glew::init(); !error.empty())
        g_logger.fatal("Unable to init GLEW: {}", error);
    desktop_gl::chooseFramebufferEntryPoints(glew::hasExtFramebufferObject(), glew::hasArbFramebufferObject(),
                                             glew::framebufferExtEntryPoints());
}
