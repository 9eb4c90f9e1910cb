/*
 * Keeps a small record of colour, flags and speed for map squares, grouped in blocks per floor,
 * and converts between map squares and screen points. Blocks are created when first written, from
 * live tiles or from an image, and looking up an absent one gives an empty tile. One mutex guards
 * writes and the copying read meant for the worker thread, while the plain lookups take no lock.
 * The screen functions share one visible rectangle and one centring offset, so that drawing
 * positions and clicks agree.
 */
#include "client/map/Minimap.h"

#include "client/world/Tile.h"

#include "framework/core/Logger.h"
#include "framework/image/Image.h"
#include "framework/util/exception.h"

#include <cmath>

Minimap g_minimap;

namespace {

// Has to outlive the calls, because getTile returns a reference to it for squares without a block.
const MinimapTile kNullTile{};

/// The colour-cube index of an 8-bit colour.
int colorCubeIndex(int r, int g, int b)
{
    // Each channel is cut to a level from 0 to 5. White gives 5 * 36 + 5 * 6 + 5 = 215, the
    // highest index for 8-bit channels.
    return (r / 51) * 36 + (g / 51) * 6 + b / 51;
}

} // namespace

int Minimap::centringOffset(int mapFirst, int mapLast, int screenFirst, int screenLast, float scale)
{
    // The number of pixels by which the scaled map exceeds the screen. Ten squares at scale 2 on
    // pixels 0 to 15 give 20 - 16 = 4, so the map is shifted by 2.
    const int overflow = int(float(mapLast - mapFirst + 1) * scale) + screenFirst - screenLast - 1;
    return int(float(overflow) * 0.5f);
}

Minimap::Minimap() = default;
Minimap::~Minimap() = default;

// Returns a reference into the block without locking. Another thread has to use getTileCopy
// instead.
const MinimapTile& Minimap::getTile(const Position& pos) const
{
    const MinimapBlock* block = findBlock(pos);
    return block ? block->tiles[MinimapBlock::tileIndex(pos)] : kNullTile;
}

bool Minimap::hasBlock(const Position& pos) const
{
    if (pos.z < 0 || pos.z >= kFloors)
        return false;
    return m_blocks[size_t(pos.z)].contains(blockKey(pos));
}

const MinimapBlockPtr* Minimap::lookUpBlock(const Position& pos) const
{
    // The floor is checked before it is used as an array index.
    if (pos.z < 0 || pos.z >= kFloors)
        return nullptr;
    const BlockTable& floor = m_blocks[size_t(pos.z)];
    const auto it = floor.find(blockKey(pos));
    return it == floor.end() ? nullptr : &it->second;
}

const MinimapBlock* Minimap::findBlock(const Position& pos) const
{
    const MinimapBlockPtr* block = lookUpBlock(pos);
    return block ? block->get() : nullptr;
}

// Returns shared ownership, so the caller's block stays alive even after clean() has emptied the
// tables.
MinimapBlockPtr Minimap::findSharedBlock(const Position& pos) const
{
    const MinimapBlockPtr* block = lookUpBlock(pos);
    return block ? *block : nullptr;
}

MinimapBlock& Minimap::getBlock(const Position& pos)
{
    std::lock_guard lock(m_mutex);
    return getBlockLocked(pos);
}

// The caller must hold m_mutex and pass a valid floor, as neither is checked here. A missing block
// is created.
MinimapBlock& Minimap::getBlockLocked(const Position& pos)
{
    MinimapBlockPtr& block = m_blocks[size_t(pos.z)][blockKey(pos)];
    if (!block)
        block = std::make_shared<MinimapBlock>();
    return *block;
}

std::pair<MinimapBlockPtr, MinimapTile> Minimap::getTileCopy(const Position& pos) const
{
    std::lock_guard lock(m_mutex);
    const MinimapBlockPtr* block = lookUpBlock(pos);
    if (!block)
        return {nullptr, kNullTile};
    // Block and tile are both taken under the lock, so the tile cannot be half written.
    return {*block, (*block)->tiles[MinimapBlock::tileIndex(pos)]};
}

void Minimap::updateTile(const Position& pos, const TilePtr& tile)
{
    // Without a tile nothing is erased: the minimap keeps what was last seen there.
    if (!tile || !pos.isMapPosition())
        return;
    MinimapTile value;
    value.color = tile->getMinimapColorByte();
    value.flags = MinimapFlagSeen;
    if (!tile->isWalkable(true))
        value.flags |= MinimapFlagNotWalkable;
    if (!tile->isPathable())
        value.flags |= MinimapFlagNotPathable;
    // Rounded up to tens and capped to fit a byte: 145 becomes 15, and speeds above 2550 are
    // stored as 255.
    value.speed = uint8_t(std::min(255, (int(tile->getGroundSpeed()) + 9) / 10));

    // The worker thread may be copying this tile: the bytes change under the lock too.
    std::lock_guard lock(m_mutex);
    MinimapBlock& block = getBlockLocked(pos);
    MinimapTile& stored = block.tiles[MinimapBlock::tileIndex(pos)];
    // Only a change of colour marks the block for an update; new flags or speed alone do not.
    if (stored.color != value.color)
        block.mustUpdate = true;
    stored = value;
    block.wasSeen = true;
}

bool Minimap::isNotPathable(const Position& pos) const
{
    return getTile(pos).hasFlag(MinimapFlagNotPathable);
}

void Minimap::clean()
{
    std::lock_guard lock(m_mutex);
    for (BlockTable& floor : m_blocks)
        floor.clear();
}

// The squares that fit on the screen around the centre. A width of 100 at scale 2 with centre 100
// gives w = 49 and the columns 76 to 125. The height is rounded up, so a partly visible last row
// is included.
Rect Minimap::calcMapRect(const Rect& screenRect, const Position& mapCenter, float scale) const
{
    const int w = int(float(screenRect.width()) / scale) - 1;
    const int h = int(std::ceil(float(screenRect.height()) / scale)) - 1;
    const int x1 = mapCenter.x - w / 2;
    const int y1 = mapCenter.y - h / 2;
    return Rect(Point(x1, y1), Point(x1 + w, y1 + h));
}

Point Minimap::getTilePoint(const Position& pos, const Rect& screenRect, const Position& mapCenter, float scale) const
{
    // Another floor or an invalid screen rectangle gives (-1, -1), which callers have to tell from
    // a real point.
    if (!screenRect.isValid() || pos.z != mapCenter.z)
        return {-1, -1};
    const Rect m = calcMapRect(screenRect, mapCenter, scale);
    // Moves the point from the corner of the square to its middle. The scale is cut to a whole
    // number first, so below 2 nothing is added.
    const int half = int(float(int(scale)) * 0.5f);
    const int x = int(float(pos.x - m.left()) * scale) + half + screenRect.left() -
                  centringOffset(m.left(), m.right(), screenRect.left(), screenRect.right(), scale);
    const int y = int(float(pos.y - m.top()) * scale) + half + screenRect.top() -
                  centringOffset(m.top(), m.bottom(), screenRect.top(), screenRect.bottom(), scale);
    return {x, y};
}

// The reverse of getTilePoint, using the same rectangle and offsets; a change to one must be made
// in the other. The floor is that of the centre.
Position Minimap::getTilePosition(const Point& point, const Rect& screenRect, const Position& mapCenter,
                                  float scale) const
{
    if (!screenRect.isValid())
        return {};
    const Rect m = calcMapRect(screenRect, mapCenter, scale);
    const int offsetX = centringOffset(m.left(), m.right(), screenRect.left(), screenRect.right(), scale);
    const int offsetY = centringOffset(m.top(), m.bottom(), screenRect.top(), screenRect.bottom(), scale);
    const int x = int(float(point.x + offsetX - screenRect.left()) / scale) + m.left();
    const int y = int(float(point.y + offsetY - screenRect.top()) / scale) + m.top();
    return {int32_t(uint16_t(x)), int32_t(uint16_t(y)), mapCenter.z};
}

Rect Minimap::getTileRect(const Position& pos, const Rect& screenRect, const Position& mapCenter, float scale) const
{
    if (!screenRect.isValid() || pos.z != mapCenter.z)
        return {};
    // A tile spans 32 pixels at scale 1. With its point at x = 100, s is 31 and the rectangle runs
    // from 85 to 116.
    const int s = int(32.0f * scale) - 1;
    const Point p = getTilePoint(pos, screenRect, mapCenter, scale);
    const Point topLeft(p.x - s / 2, p.y - s / 2);
    return Rect(topLeft, Point(topLeft.x + s, topLeft.y + s));
}

bool Minimap::loadImage(const std::string& fileName, const Position& topLeft, float colorFactor)
{
    // There are sixteen floors only; a seventeenth would address memory that is not there.
    if (topLeft.z < 0 || topLeft.z >= kFloors) {
        g_logger.error("failed to load QvMM minimap: invalid floor {}", topLeft.z);
        return false;
    }
    // A factor of 0.01 or less, zero and negatives included, means unchanged colours.
    const float factor = colorFactor <= 0.01f ? 1.0f : colorFactor;
    try {
        const ImagePtr image = Image::loadPNG(fileName);
        if (!image)
            throw stdext::exception("unable to load image '" + fileName + "'");
        const int bpp = image->getBpp();
        if (bpp != 3 && bpp != 4)
            throw stdext::exception("unsupported image format");

        // Pixels of this colour are left out. The index is 1 * 36 + 0 + 4 = 40, so other shades
        // that fall on 40 are skipped as well.
        const int skipColor = colorCubeIndex(0x33, 0x00, 0xcc);
        const auto scaled = [factor](uint8_t channel) { return int(float(channel) / 255.0f * factor * 255.0f) % 256; };
        const uint8_t* pixel = image->getPixelData();
        // Held for the whole image, which is why the loop calls getBlockLocked and not getBlock.
        std::lock_guard lock(m_mutex);
        for (int y = 0; y < image->getHeight(); ++y) {
            // The pixel pointer advances in the loop header, so the continue statements below
            // cannot put it out of step with x.
            for (int x = 0; x < image->getWidth(); ++x, pixel += bpp) {
                if (bpp == 4 && pixel[3] == 0)
                    continue;
                const int color = colorCubeIndex(scaled(pixel[0]), scaled(pixel[1]), scaled(pixel[2]));
                if (color == skipColor)
                    continue;
                const Position pos(uint16_t(topLeft.x + x), uint16_t(topLeft.y + y), topLeft.z);
                MinimapBlock& block = getBlockLocked(pos);
                MinimapTile& tile = block.tiles[MinimapBlock::tileIndex(pos)];
                // Squares already seen in the game take priority over the image.
                if (tile.hasFlag(MinimapFlagSeen))
                    continue;
                tile.color = uint8_t(color);
                // The square gets a colour but is not marked as seen, so a later image or a live
                // tile can still replace it.
                tile.flags = 0;
                block.mustUpdate = true;
            }
        }
        return true;
    } catch (const std::exception& e) {
        g_logger.error("failed to load QvMM minimap: {}", e.what());
        return false;
    }
}
