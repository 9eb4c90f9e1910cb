/*
 * Looks up the sprite of each tile of a frame and blits it into the frame's cell. blitFrame walks
 * the tiles, gets each image from tileSprite and its place from tileOffset; tiles without a sprite
 * are skipped, leaving the image there as it was.
 */
#include "client/draw/FrameComposer.h"

#include "client/draw/ThingTypeTextures.h"
#include "client/world/SpriteManager.h"
#include "client/world/ThingType.h"

#include "framework/image/Image.h"

std::shared_ptr<Image> FrameComposer::tileSprite(int tileX, int tileY, int layer, int xPattern, int yPattern,
                                                 int zPattern, int phase) const
{
    const int index = m_type.getSpriteIndex(tileX, tileY, layer, xPattern, yPattern, zPattern, phase, m_group.type);
    // The sign is checked first, as a negative index cast to size_t would become huge.
    if (index < 0 || size_t(index) >= m_group.spriteIds.size())
        return nullptr;
    const uint32_t id = m_group.spriteIds[size_t(index)];
    if (!g_sprites.isLoaded())
        return nullptr;
    if (id > uint32_t(g_sprites.getSpritesCount())) {
        // The decoder would refuse it too, with a line per tile and per rebuild.
        ThingTypeTextures::reportSpritePastFile(m_type, id);
        return nullptr;
    }
    return g_sprites.getSpriteImage(id);
}

Point FrameComposer::tileOffset(int tileX, int tileY) const
{
    // Tile 0 is the rightmost and lowest: in a frame two tiles wide and one high, tile 0 lies at
    // (32, 0) and tile 1 at (0, 0).
    return {(m_group.size.width() - 1 - tileX) * kTileSize, (m_group.size.height() - 1 - tileY) * kTileSize};
}

void FrameComposer::blitFrame(Image& image, const Point& cell, int layer, int xPattern, int yPattern, int zPattern,
                              int phase, const Color* mask) const
{
    for (int tileY = 0; tileY < m_group.size.height(); ++tileY) {
        for (int tileX = 0; tileX < m_group.size.width(); ++tileX) {
            const std::shared_ptr<Image> sprite = tileSprite(tileX, tileY, layer, xPattern, yPattern, zPattern, phase);
            if (!sprite)
                continue;
            if (mask)
                sprite->overwriteMask(*mask, Color::white, Color::alpha);
            image.blit(cell + tileOffset(tileX, tileY), sprite);
        }
    }
}
