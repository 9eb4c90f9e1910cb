/*
 * Answers WindowFlavour.h's questions with EGL, whose current context and display belong to the
 * calling thread.
 */
#include "framework/window/WindowFlavour.h"

#include <EGL/egl.h>

std::string expectedPlatformType()
{
    return "X11-EGL-software";
}

bool contextIsCurrent()
{
    return eglGetCurrentContext() != EGL_NO_CONTEXT;
}

void releaseCurrentContext()
{
    eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}
