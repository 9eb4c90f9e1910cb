#include "framework/graphics/ShaderHeader.h"

// The sources are written for OpenGL ES: desktop GLSL has no precision qualifiers to honour, so they are
// defined away, and no precision statement or extension line is needed.
std::string_view shaderHeader(bool fragment)
{
    return "#define lowp\n"
           "#define mediump\n"
           "#define highp\n";
}
