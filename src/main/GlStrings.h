#pragma once

#include <string>

/// The renderer and version strings of the current GL context, for the start-up banner. Each
/// executable's sources bring the definition for its GL.
namespace gl_strings {

std::string renderer();
std::string version();

} // namespace gl_strings
