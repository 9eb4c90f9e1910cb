/*
 * Creates the atlases with one common page size, hands the painter the white texel for solid
 * fills, and at shutdown withdraws that texel before its atlas is destroyed.
 */
#include "framework/graphics/AtlasManager.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/image/Image.h"

#include <algorithm>

AtlasManager g_atlases;

namespace {
constexpr int kMaxPageSize = 2048;
} // namespace

void AtlasManager::init()
{
    // A device limit of 4096 gives pages of 2048, and one of 1024 stays at 1024.
    const int pageSize = std::min(g_graphics.getMaxTextureSize(), kMaxPageSize);
    m_uiAtlas = std::make_unique<TextureAtlas>("ui", pageSize, false, 1, 0);
    m_spriteAtlas = std::make_unique<TextureAtlas>("sprite", pageSize, true, 12, 1);
    m_outfitAtlas = std::make_unique<TextureAtlas>("outfit", pageSize, true, 4, 1);

    auto white = std::make_shared<Image>(Size(1, 1), 4);
    std::fill(white->getPixels().begin(), white->getPixels().end(), uint8_t(255));
    m_whiteRegion = m_uiAtlas->addImage(atlasKeyForPath("__white__"), white, true, 0);
    if (m_whiteRegion && g_painter)
        g_painter->setWhiteRegion(m_whiteRegion->texture, m_whiteRegion->rect);
}

void AtlasManager::terminate()
{
    // The painter and `m_whiteRegion` let go first, because the region comes from the UI atlas.
    if (g_painter)
        g_painter->clearWhiteRegion();
    m_whiteRegion = nullptr;
    m_uiAtlas.reset();
    m_spriteAtlas.reset();
    m_outfitAtlas.reset();
}
