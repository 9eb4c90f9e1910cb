#pragma once

#include "framework/util/color.h"
#include "framework/util/point.h"

#include <cstdint>
#include <memory>

class Image;
class ThingType;
struct FrameGroup;

/// Composes the pictures of a thing type's frames from their 32 x 32 sprites. A frame of w x h tiles
/// has a cell of (w x 32) x (h x 32) pixels that its tiles fill from the bottom-right corner: tile
/// (tw, th) lies at ((w - 1 - tw) x 32, (h - 1 - th) x 32). Transparent sprite pixels are skipped, so
/// frames drawn into the same cell lie over each other. Textures, outfit composites and the picture
/// exports all place their tiles through it.
class FrameComposer
{
public:
    static constexpr int kTileSize = 32;

    FrameComposer(const ThingType& type, const FrameGroup& group) : m_type(type), m_group(group) {}

    /// The decoded sprite of one tile; null for an index past the group's list, sprite id 0, an empty
    /// or unreadable sprite, and an id past the sprite file (reported once per type).
    std::shared_ptr<Image> tileSprite(int tileX, int tileY, int layer, int xPattern, int yPattern, int zPattern,
                                      int phase) const;
    /// Where tile (tileX, tileY) lies in its frame's cell.
    Point tileOffset(int tileX, int tileY) const;
    /// Blits every tile of one frame into `image` with the cell's top-left corner at `cell`. With a
    /// mask colour each sprite first becomes white where it has exactly that colour and transparent
    /// elsewhere.
    void blitFrame(Image& image, const Point& cell, int layer, int xPattern, int yPattern, int zPattern, int phase,
                   const Color* mask = nullptr) const;

    const ThingType& type() const { return m_type; }
    const FrameGroup& group() const { return m_group; }

private:
    const ThingType& m_type;
    const FrameGroup& m_group;
};
