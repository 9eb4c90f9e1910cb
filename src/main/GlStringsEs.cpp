/*
 * Answers the renderer and version queries from OpenGL ES, turning a null reply into empty text.
 */
#include "GlStrings.h"

#include <GLES2/gl2.h>

namespace {

std::string glString(GLenum name)
{
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

} // namespace

std::string gl_strings::renderer()
{
    return glString(GL_RENDERER);
}

std::string gl_strings::version()
{
    return glString(GL_VERSION);
}
