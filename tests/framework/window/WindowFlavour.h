#pragma once

#include <string>

// What the window tests need to know of the GL context behind the window; each window test program
// links the definitions of its backend.

/// The platform type the window reports on the tests' X server (Mesa's software rasteriser).
std::string expectedPlatformType();
/// Whether this thread has a GL context current.
bool contextIsCurrent();
/// Leaves this thread without a current context, as another library's context switch would.
void releaseCurrentContext();
