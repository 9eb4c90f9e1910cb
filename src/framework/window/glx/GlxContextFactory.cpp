/*
 * Supplies the window's GL context as a new GlxContext that the caller owns.
 */
#include "framework/window/glx/GlxContext.h"

std::unique_ptr<GlContext> makeWindowGlContext()
{
    return std::make_unique<GlxContext>();
}
