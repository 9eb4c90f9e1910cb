#include "client/draw/MinimapDrawing.h"

#include "client/map/Minimap.h"

#include "framework/graphics/Painter.h"
#include "framework/graphics/Texture.h"
#include "framework/image/Image.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace minimapdraw {

namespace {

constexpr int kBlock = MinimapBlock::kSize;
constexpr uint8_t kNoColor = 255;

struct Picture
{
    /// The block it shows: a block freed and another made at its address must not take its picture.
    std::weak_ptr<MinimapBlock> block;
    TexturePtr texture;
};

std::unordered_map<const MinimapBlock*, Picture> s_pictures;
/// Pictures of freed blocks are dropped once the table has grown past this.
size_t s_pruneAt = 64;

/// The RGBA picture of the block's colours; null when every square is without colour.
TexturePtr buildPicture(const MinimapBlock& block)
{
    std::vector<uint8_t> pixels(size_t(MinimapBlock::kTileCount) * 4);
    bool colored = false;
    for (size_t i = 0; i < block.tiles.size(); ++i) {
        const uint8_t c = block.tiles[i].color;
        if (c == kNoColor)
            continue;
        colored = true;
        uint8_t* pixel = &pixels[i * 4];
        // 0 and the indexes past the 6 x 6 x 6 cube are black.
        if (c >= 1 && c <= 215) {
            pixel[0] = uint8_t((c / 36 % 6) * 51);
            pixel[1] = uint8_t((c / 6 % 6) * 51);
            pixel[2] = uint8_t((c % 6) * 51);
        }
        pixel[3] = 255;
    }
    if (!colored)
        return nullptr;
    return std::make_shared<Texture>(std::make_shared<Image>(Size(kBlock, kBlock), 4, std::move(pixels)), true);
}

/// The block's picture, rebuilt when its colours changed or it has none of this block yet.
const TexturePtr& pictureFor(const MinimapBlockPtr& block)
{
    Picture& picture = s_pictures[block.get()];
    if (picture.block.lock() != block) {
        picture.block = block;
        picture.texture = buildPicture(*block);
    } else if (block->mustUpdate) {
        picture.texture = buildPicture(*block);
    }
    block->mustUpdate = false;
    return picture.texture;
}

void pruneFreedBlocks()
{
    if (s_pictures.size() <= s_pruneAt)
        return;
    std::erase_if(s_pictures, [](const auto& entry) { return entry.second.block.expired(); });
    s_pruneAt = std::max<size_t>(64, s_pictures.size() * 2);
}

} // namespace

void draw(Minimap& minimap, const Rect& screenRect, const Position& center, float scale, const Color& color)
{
    Painter* painter = g_painter;
    if (!screenRect.isValid() || !painter)
        return;

    painter->saveState();
    painter->setColor(color);
    painter->drawFilledRect(screenRect);
    painter->setColor(Color::white);

    // Within the clip already set by the widgets around, which an empty overlap must not lift.
    const Rect clip = screenRect.intersection(painter->getClipRect());
    const float blockSize = float(kBlock) * scale;
    if (clip.isValid() && blockSize > 1.0f && center.z >= 0 && center.z < Minimap::kFloors) {
        painter->setClipRect(clip);
        const Rect m = minimap.calcMapRect(screenRect, center, scale);
        const int restX = m.left() % kBlock;
        const int restY = m.top() % kBlock;
        const int firstX = screenRect.left() -
                           Minimap::centringOffset(m.left(), m.right(), screenRect.left(), screenRect.right(), scale) -
                           int(float(restX) * scale);
        const int firstY = screenRect.top() -
                           Minimap::centringOffset(m.top(), m.bottom(), screenRect.top(), screenRect.bottom(), scale) -
                           int(float(restY) * scale);
        const int step = int(blockSize);
        const bool smooth = scale < 1.0f;

        for (int y = m.top() - restY, sy = firstY; sy < screenRect.bottom(); y += kBlock, sy += step) {
            for (int x = m.left() - restX, sx = firstX; sx < screenRect.right(); x += kBlock, sx += step) {
                // Blocks live at 0 .. 65535 only; a negative coordinate would wrap onto a real block's key.
                if (x < 0 || y < 0 || x > 65535 || y > 65535)
                    continue;
                const MinimapBlockPtr block = minimap.findSharedBlock(Position(x, y, center.z));
                if (!block)
                    continue;
                const TexturePtr& texture = pictureFor(block);
                if (!texture)
                    continue;
                texture->setSmooth(smooth);
                painter->drawTexturedRect(Rect(Point(sx, sy), Point(sx + step - 1, sy + step - 1)), texture,
                                          Rect(0, 0, kBlock, kBlock));
            }
        }
    }
    painter->restoreSavedState();
    pruneFreedBlocks();
}

TexturePtr pictureOf(const MinimapBlock& block)
{
    const auto it = s_pictures.find(&block);
    if (it == s_pictures.end() || it->second.block.lock().get() != &block)
        return nullptr;
    return it->second.texture;
}

void clearPictures()
{
    s_pictures.clear();
    s_pruneAt = 64;
}

} // namespace minimapdraw
