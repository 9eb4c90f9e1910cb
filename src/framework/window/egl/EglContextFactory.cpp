/*
 * Supplies the window's GL context as a new EglContext that the caller owns.
 */
#include "framework/window/egl/EglContext.h"

std::unique_ptr<GlContext> makeWindowGlContext()
{
    return std::make_unique<EglContext>();
}
