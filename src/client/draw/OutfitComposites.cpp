/*
 * Composes an outfit's picture from its sprites, tints it with the outfit's colours and keeps it
 * in a texture atlas, so that the same look is composed once and then found again. A lookup hashes
 * the look into a key and answers from the table of entries when it can; otherwise it composes the
 * image and adds it to the atlas. Failed placements are remembered too, so that a full atlas does
 * not cost a new composition at each call. Table and atlas must be emptied together when the atlas
 * is recycled.
 */
#include "client/draw/OutfitComposites.h"

#include "client/draw/FrameComposer.h"
#include "client/world/SpriteManager.h"
#include "client/world/ThingType.h"
#include "client/world/WorldTime.h"

#include "framework/core/Clock.h"
#include "framework/core/Logger.h"
#include "framework/graphics/AtlasManager.h"
#include "framework/image/Image.h"

OutfitComposites g_outfitComposites;

namespace {

/// The atlas page group of outfit composites.
constexpr uint8_t kOutfitPageGroup = 9;

// Folds bytes into a 64-bit value one at a time, so the order in which they are added changes the
// result.
class Fnv1a
{
public:
    void add(uint8_t byte) { m_value = (m_value ^ byte) * 0x100000001B3ULL; }
    void add16(uint32_t value)
    {
        // Low byte first, and bits above the 16th are dropped: 0x1234 adds 0x34, then 0x12.
        add(uint8_t(value));
        add(uint8_t(value >> 8));
    }
    void add32(uint32_t value)
    {
        add16(value);
        add16(value >> 16);
    }
    uint64_t value() const { return m_value; }

private:
    uint64_t m_value = 0x14650FB0739D0383ULL;
};

uint32_t packColor(const Color& color)
{
    // Red ends up in the top byte and alpha in the lowest: opaque pure red gives 0xFF0000FF.
    return uint32_t(color.rByte()) << 24 | uint32_t(color.gByte()) << 16 | uint32_t(color.bByte()) << 8 |
           uint32_t(color.aByte());
}

/// Multiplies the red, green and blue of the picture's pixels under the mask's coloured pixels by
/// the colour of their part: yellow the head, red the body, green the legs, blue the feet.
void tintParts(Image& image, const Image& mask, const Point& at, const OutfitColors& colors)
{
    const int width = mask.getWidth(), height = mask.getHeight();
    // A tile always lies inside its frame's picture.
    if (at.x < 0 || at.y < 0 || at.x + width > image.getWidth() || at.y + height > image.getHeight())
        return;
    // The rows stand in the order of the `part` numbers chosen below.
    const uint8_t parts[4][3] = {
        {colors.head.rByte(), colors.head.gByte(), colors.head.bByte()},
        {colors.body.rByte(), colors.body.gByte(), colors.body.bByte()},
        {colors.legs.rByte(), colors.legs.gByte(), colors.legs.bByte()},
        {colors.feet.rByte(), colors.feet.gByte(), colors.feet.bByte()},
    };
    const uint8_t* maskPixels = mask.getPixels().data();
    for (int y = 0; y < height; ++y) {
        const uint8_t* m = maskPixels + size_t(y) * width * 4;
        uint8_t* p = image.getPixelData() + (size_t(at.y + y) * image.getWidth() + at.x) * 4;
        for (int x = 0; x < width; ++x, m += 4, p += 4) {
            if (m[3] == 0 || p[3] == 0)
                continue;
            int part;
            // Only exact mask colours count; a pixel of any other shade keeps its colour.
            if (m[0] == 255 && m[1] == 255 && m[2] == 0)
                part = 0;
            else if (m[0] == 255 && m[1] == 0 && m[2] == 0)
                part = 1;
            else if (m[0] == 0 && m[1] == 255 && m[2] == 0)
                part = 2;
            else if (m[0] == 0 && m[1] == 0 && m[2] == 255)
                part = 3;
            else
                continue;
            // 255 leaves a channel as it is and 0 blackens it: 128 over a pixel of 200 gives 25600
            // / 255 = 100. Alpha is not touched.
            p[0] = uint8_t(parts[part][0] * p[0] / 255);
            p[1] = uint8_t(parts[part][1] * p[1] / 255);
            p[2] = uint8_t(parts[part][2] * p[2] / 255);
        }
    }
}

} // namespace

std::shared_ptr<Image> getOutfitCompositeImage(const ThingType& type, FrameGroupType groupType, int xPattern,
                                               uint32_t addons, int zPattern, int phase, const OutfitColors& colors)
{
    const FrameGroup* group = type.groupOrFallback(groupType);
    if (!group || group->size.width() < 1 || group->size.height() < 1)
        return nullptr;
    auto image = std::make_shared<Image>(
        Size(group->size.width() * FrameComposer::kTileSize, group->size.height() * FrameComposer::kTileSize));
    const FrameComposer composer(type, *group);
    // Layer 1 serves as the mask, so a group with a single layer is left untinted.
    const bool masked = type.getCategory() == ThingCategoryCreature && group->layers >= 2;
    for (int y = 0; y < group->patternY; ++y) {
        // Row 0 is the outfit itself; row y is worn when bit y - 1 of the addons is set.
        if (y > 0 && (y > 32 || !(addons >> (y - 1) & 1u)))
            continue;
        composer.blitFrame(*image, Point(0, 0), 0, xPattern, y, zPattern, phase);
        if (!masked)
            continue;
        // Each row is tinted before the next is blitted: done after the loop, the outfit's mask
        // would also colour the addon pixels lying over it.
        for (int tileY = 0; tileY < group->size.height(); ++tileY) {
            for (int tileX = 0; tileX < group->size.width(); ++tileX) {
                if (const auto mask = composer.tileSprite(tileX, tileY, 1, xPattern, y, zPattern, phase))
                    tintParts(*image, *mask, composer.tileOffset(tileX, tileY), colors);
            }
        }
    }
    return image;
}

// Hashes 24 bytes: 8 for the look, group, patterns, addons and phase, then 16 for the four
// colours. The order and widths are part of the key.
uint64_t outfitCompositeKey(uint16_t lookType, FrameGroupType group, int xPattern, uint32_t addons, int zPattern,
                            int phase, const OutfitColors& colors)
{
    Fnv1a hash;
    hash.add16(lookType);
    hash.add(uint8_t(group));
    hash.add(uint8_t(xPattern));
    hash.add(uint8_t(addons));
    hash.add(uint8_t(zPattern));
    hash.add16(uint32_t(phase));
    for (const Color* color : {&colors.head, &colors.body, &colors.legs, &colors.feet})
        hash.add32(packColor(*color));
    return hash.value();
}

const AtlasRegion* OutfitComposites::getOutfitComposite(const ThingType* type, FrameGroupType group, int xPattern,
                                                        uint32_t addons, int zPattern, int phase,
                                                        const OutfitColors& colors)
{
    return findOutfitComposite(type, group, xPattern, addons, zPattern, phase, colors).get();
}

AtlasRegionHandle OutfitComposites::findOutfitComposite(const ThingType* type, FrameGroupType group, int xPattern,
                                                        uint32_t addons, int zPattern, int phase,
                                                        const OutfitColors& colors)
{
    // An atlas set on this object goes before the shared one.
    TextureAtlas* atlas = m_atlas ? m_atlas : g_atlases.getOutfitAtlas();
    if (!type || !atlas || !g_sprites.isLoaded())
        return {};
    const uint64_t key = outfitCompositeKey(type->getId(), group, xPattern, addons, zPattern, phase, colors);
    const int64_t now = world::clock().millis();
    // The first recycling may come at any time, later ones only once the interval has passed.
    const bool mayRecycle = !m_recycled || now - m_lastRecycle >= kRecycleIntervalMs;

    if (const auto it = m_regions.find(key); it != m_regions.end()) {
        // A placed entry whose handle has gone empty is erased, and the picture is composed anew
        // below.
        if (it->second.placed) {
            if (it->second.region)
                return it->second.region;
            m_regions.erase(it);
        } else if (!atlas->isSaturated() || !mayRecycle) {
            return {};
        }
    }

    const std::shared_ptr<Image> image =
        getOutfitCompositeImage(*type, group, xPattern, addons, zPattern, phase, colors);
    // Nothing is recorded here, so the next call for this look tries again.
    if (!image)
        return {};
    const AtlasRegion* region = atlas->addImage(key, image, false, kOutfitPageGroup);
    if (!region && atlas->isSaturated() && mayRecycle) {
        g_logger.debug("Outfit atlas full with {} composites, recycling it", m_regions.size());
        // The entries refer to regions of the atlas being emptied, so they go with it. Failed
        // entries go too, which gives their looks a new chance.
        atlas->clear();
        m_regions.clear();
        m_recycled = true;
        m_lastRecycle = now;
        region = atlas->addImage(key, image, false, kOutfitPageGroup);
    }
    // Stored even when the second try failed too: `placed` is then false, and later calls stop at
    // the check above.
    const Entry& entry = m_regions[key] = Entry{atlas->handleFor(region), region != nullptr};
    return entry.placed ? entry.region : AtlasRegionHandle();
}

void OutfitComposites::clear()
{
    // Forgets the entries without touching the atlas, and lets the next full atlas be recycled
    // without waiting.
    m_regions.clear();
    m_recycled = false;
    m_lastRecycle = 0;
}
