#pragma once

#include "framework/graphics/TextureAtlas.h"

#include <memory>

/// The three atlases (`g_atlases`): "ui" for interface and font pictures with the white texel, "sprite"
/// and "outfit" for the game's pictures.
class AtlasManager
{
public:
    /// Needs the graphics device: the page size follows its maximum texture size.
    void init();
    void terminate();

    TextureAtlas* getUiAtlas() const { return m_uiAtlas.get(); }
    TextureAtlas* getSpriteAtlas() const { return m_spriteAtlas.get(); }
    TextureAtlas* getOutfitAtlas() const { return m_outfitAtlas.get(); }
    /// The 1x1 opaque white picture in the UI atlas, from which solid colours are drawn.
    const AtlasRegion* getWhiteRegion() const { return m_whiteRegion; }

private:
    std::unique_ptr<TextureAtlas> m_uiAtlas;
    std::unique_ptr<TextureAtlas> m_spriteAtlas;
    std::unique_ptr<TextureAtlas> m_outfitAtlas;
    const AtlasRegion* m_whiteRegion = nullptr;
};

extern AtlasManager g_atlases;
