/*
 * Wraps GLEW's initialisation, extension flags and EXT entry points in plain functions. The flags
 * and pointers are GLEW globals that glewInit fills, so init has to succeed before the other
 * functions are called.
 */
#include "framework/graphics/desktop/Glew.h"

#include <GL/glew.h>

namespace glew {

std::string init()
{
    const GLenum result = glewInit();
    if (result == GLEW_OK)
        return {};
    const GLubyte* text = glewGetErrorString(result);
    return text ? reinterpret_cast<const char*>(text) : "unknown error";
}

bool hasExtFramebufferObject()
{
    return GLEW_EXT_framebuffer_object;
}

bool hasArbFramebufferObject()
{
    return GLEW_ARB_framebuffer_object;
}

desktop_gl::FramebufferExtEntryPoints framebufferExtEntryPoints()
{
    const auto entry = [](auto function) { return reinterpret_cast<GlProcAddress>(function); };
    // The values must follow the member order of FramebufferExtEntryPoints, because aggregate
    // initialisation matches them by position alone.
    return {entry(glGenFramebuffersEXT),      entry(glDeleteFramebuffersEXT),     entry(glBindFramebufferEXT),
            entry(glFramebufferTexture2DEXT), entry(glCheckFramebufferStatusEXT), entry(glGenerateMipmapEXT)};
}

} // namespace glew
