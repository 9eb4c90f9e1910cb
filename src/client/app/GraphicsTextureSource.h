#pragma once

#include "client/world/WorldSeams.h"

/// Loads the creatures' status pictures through the process-wide texture cache.
class GraphicsTextureSource : public TextureSource
{
public:
    TexturePtr getTexture(const std::string& fileName, Size& size) override;
};
