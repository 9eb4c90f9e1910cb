#pragma once

#include "client/world/ThingTypeDefs.h"

#include "framework/graphics/AtlasRegion.h"
#include "framework/util/color.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

class Image;
class TextureAtlas;
class ThingType;

/// The four part colours of an outfit frame.
struct OutfitColors
{
    Color head;
    Color body;
    Color legs;
    Color feet;
};

/// One frame of an outfit as one picture: the outfit's layer with every worn addon row over it, its
/// parts tinted by their colours through the colour-mask layer. Null for a type without groups or size.
std::shared_ptr<Image> getOutfitCompositeImage(const ThingType& type, FrameGroupType group, int xPattern,
                                               uint32_t addons, int zPattern, int phase, const OutfitColors& colors);

/// The composite's cache key: 64-bit FNV-1a over the look type, group, patterns, addons, phase and the
/// four colours as bytes.
uint64_t outfitCompositeKey(uint16_t lookType, FrameGroupType group, int xPattern, uint32_t addons, int zPattern,
                            int phase, const OutfitColors& colors);

/// Tinted outfit frames placed in the "outfit" atlas, composed once per distinct combination (`g_outfitComposites`).
/// A frame that did not fit is remembered too, so a full atlas costs one lookup per draw; when the
/// atlas is full it is emptied and refilled, at most once per ten seconds. Main thread only.
class OutfitComposites
{
public:
    /// Nothing is recycled within this many milliseconds of the last recycling.
    static constexpr int64_t kRecycleIntervalMs = 10000;

    /// Over `atlas`, or over the graphics' "outfit" atlas when null.
    explicit OutfitComposites(TextureAtlas* atlas = nullptr) : m_atlas(atlas) {}

    /// The atlas region holding the frame; null when there is no type or sprite file, no picture, or no
    /// room. A region stays valid until the atlas is emptied (a recycling or the graphics' end).
    const AtlasRegion* getOutfitComposite(const ThingType* type, FrameGroupType group, int xPattern, uint32_t addons,
                                          int zPattern, int phase, const OutfitColors& colors);
    /// The same, as a handle that tells when the atlas dropped the region: callers may keep it.
    AtlasRegionHandle findOutfitComposite(const ThingType* type, FrameGroupType group, int xPattern, uint32_t addons,
                                          int zPattern, int phase, const OutfitColors& colors);

    /// Forgets every composite (the atlas keeps its pictures).
    void clear();
    size_t size() const { return m_regions.size(); }
    bool hasRecycled() const { return m_recycled; }

private:
    struct Entry
    {
        AtlasRegionHandle region;
        /// False: the frame found no room. A placed frame whose handle turned null was dropped with
        /// its atlas's pictures and is composed again.
        bool placed = false;
    };

    TextureAtlas* m_atlas;
    std::unordered_map<uint64_t, Entry> m_regions;
    bool m_recycled = false;
    int64_t m_lastRecycle = 0; ///< clock milliseconds
};

extern OutfitComposites g_outfitComposites;
