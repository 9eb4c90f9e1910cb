#include "framework/graphics/GlFixture.h"
