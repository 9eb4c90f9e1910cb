#pragma once

#include <string_view>

/// The lines put in front of every shader source. Each executable links the one of its GL flavour
/// (OpenGL ES for `velmora`, desktop OpenGL for `velmora-gl`) through its list of sources.
std::string_view shaderHeader(bool fragment);
