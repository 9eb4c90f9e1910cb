#include "framework/graphics/ShaderHeader.h"

// The precision defines erase the qualifiers written in the sources, so every shader runs at the
// precision of the first line.
std::string_view shaderHeader(bool fragment)
{
    static constexpr std::string_view kFragment = "#extension GL_OES_standard_derivatives : enable\n"
                                                  "precision highp float;\n"
                                                  "#define lowp\n"
                                                  "#define mediump\n"
                                                  "#define highp\n";
    return fragment ? kFragment : kFragment.substr(kFragment.find('\n') + 1);
}
