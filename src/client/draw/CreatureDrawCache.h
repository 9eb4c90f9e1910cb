#pragma once

#include "client/draw/OutfitComposites.h"
#include "client/world/Creature.h"

#include "framework/graphics/AtlasRegion.h"
#include "framework/graphics/CachedText.h"

#include <memory>

/// What the drawing keeps for a creature between frames: its texts as laid out, and the outfit
/// composites it drew last. An unchanged creature is then neither measured, laid out nor looked up in
/// the composites' table again. Made on first use; it goes with the creature.
class CreatureDrawCache final : public CreatureDrawData
{
public:
    /// The composite one worn type (the look or the mount) was drawn from last.
    class Composite
    {
    public:
        /// The region of the frame, from the outfit composites unless it is the one kept.
        const AtlasRegion* get(const ThingType& type, FrameGroupType group, int xPattern, uint32_t addons, int zPattern,
                               int phase, const OutfitColors& colors)
        {
            if (&type != m_type || group != m_group || xPattern != m_xPattern || addons != m_addons ||
                zPattern != m_zPattern || phase != m_phase || !same(colors, m_colors) || !m_region) {
                m_type = &type;
                m_group = group;
                m_xPattern = xPattern;
                m_addons = addons;
                m_zPattern = zPattern;
                m_phase = phase;
                m_colors = colors;
                m_region =
                    g_outfitComposites.findOutfitComposite(&type, group, xPattern, addons, zPattern, phase, colors);
            }
            return m_region.get();
        }

    private:
        static bool same(const Color& a, const Color& b)
        {
            return a.r() == b.r() && a.g() == b.g() && a.b() == b.b() && a.a() == b.a();
        }
        static bool same(const OutfitColors& a, const OutfitColors& b)
        {
            return same(a.head, b.head) && same(a.body, b.body) && same(a.legs, b.legs) && same(a.feet, b.feet);
        }

        const ThingType* m_type = nullptr;
        FrameGroupType m_group = FrameGroupIdle;
        int m_xPattern = 0;
        uint32_t m_addons = 0;
        int m_zPattern = 0;
        int m_phase = 0;
        OutfitColors m_colors;
        AtlasRegionHandle m_region;
    };

    CachedText name;
    /// The fonts' generation the name's font was looked up in; 0 = not yet.
    uint64_t nameFontGeneration = 0;
    CachedText title;
    CachedText healthPercent;
    CachedText companion;
    Composite look;
    Composite mount;

    static CreatureDrawCache& of(const Creature& creature)
    {
        if (auto* cache = static_cast<CreatureDrawCache*>(creature.getDrawData()))
            return *cache;
        auto made = std::make_unique<CreatureDrawCache>();
        CreatureDrawCache& cache = *made;
        creature.setDrawData(std::move(made));
        return cache;
    }
};
