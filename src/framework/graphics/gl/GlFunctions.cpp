/*
 * Holds the one GL entry-point table and fills it by asking the loader for each listed name in
 * turn.
 */
#include "framework/graphics/gl/GlFunctions.h"
#include "framework/graphics/gl/GlLoader.h"

GlFunctions g_gl;

std::vector<std::string> loadGlFunctions(GlProcLoader loader)
{
    std::vector<std::string> missing;
// A failed lookup does not stop the loading, so the caller gets the full list of missing names in
// table order.
#define VELMORA_GL_LOAD(type, name)                                                                                    \
    g_gl.name = reinterpret_cast<type>(loader(#name));                                                                 \
    if (!g_gl.name)                                                                                                    \
        missing.emplace_back(#name);
    VELMORA_GL_FUNCTIONS(VELMORA_GL_LOAD)
#undef VELMORA_GL_LOAD
    return missing;
}
