#pragma once

#include "framework/graphics/declarations.h"

/// A textured rectangle made ready for the batch once (`Batcher::prepareQuad`), so that a picture kept
/// from frame to frame hands it over again and again without working it out anew: its corners, its
/// texture coordinates in the texture it is drawn from (an atlas page, or its own) and that texture. It
/// is copied and moved as plain bytes, so it names the texture without holding it: `texture` points at
/// the reference that keeps it, which lives as long as the texture the quad was made from stays in its
/// atlas region (`TextureAtlas::getRegionDrops`) or, outside an atlas, as long as the reference that
/// quad was made from.
struct BatchQuad
{
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    float u1 = 0;
    float v1 = 0;
    float u2 = 0;
    float v2 = 0;
    const TexturePtr* texture = nullptr;
};
