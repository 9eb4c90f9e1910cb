/*
 * Answers WindowFlavour.h's questions with GLX, for the context current on the calling thread.
 */
#include "framework/window/WindowFlavour.h"

#include <GL/glx.h>

std::string expectedPlatformType()
{
    return "X11-GLX";
}

bool contextIsCurrent()
{
    return glXGetCurrentContext() != nullptr;
}

void releaseCurrentContext()
{
    glXMakeContextCurrent(glXGetCurrentDisplay(), None, None, nullptr);
}
