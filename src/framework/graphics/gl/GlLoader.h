#pragma once

#include <string>
#include <vector>

/// What the window's context hands out for a GL entry-point name (eglGetProcAddress has this form).
using GlProcAddress = void (*)();
using GlProcLoader = GlProcAddress (*)(const char* name);

/// Fills the GL entry-point table from the loader of the context current on this thread. Returns the
/// names the loader did not know; their entries are left null.
std::vector<std::string> loadGlFunctions(GlProcLoader loader);
