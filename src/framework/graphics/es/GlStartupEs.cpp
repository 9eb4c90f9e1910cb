#include "framework/graphics/GlStartup.h"

// OpenGL ES 2 has everything the client calls, under the names it calls.
void startGlFlavour() {}
