#pragma once

#include "client/world/SpriteManager.h"
#include "client/world/ThingType.h"

#include "framework/graphics/declarations.h"
#include "framework/util/rect.h"

#include <boost/container/small_vector.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class Image;
class TextureAtlas;

/// The textures a thing type is drawn from: one per frame group and animation phase, built when first
/// asked for. A phase texture holds every frame of the phase (each layer slot and pattern), trimmed
/// to its visible pixels and packed tightly; it lives in the "sprite" atlas when it fits there, and
/// can rebuild its pixels from the sprites while its type exists. Everything goes with the type.
///
/// Aligned to a cache line, so that what a draw of a group's first phase reads lies in as few lines as
/// it can.
class alignas(64) ThingTypeTextures final : public ThingTypeDrawData
{
public:
    /// Outfits with a colour mask (creatures of two or more layers) have five layer slots: the outfit,
    /// then white masks of its body (red), legs (green), feet (blue) and head (yellow) parts.
    static constexpr int kMaskedSlots = 5;
    static constexpr int kBodyMaskSlot = 1;
    static constexpr int kLegsMaskSlot = 2;
    static constexpr int kFeetMaskSlot = 3;
    static constexpr int kHeadMaskSlot = 4;

    /// Where a frame lies: its packed rectangle in the phase texture (invalid when it has no visible
    /// pixel) and the position of its top-left pixel inside its untrimmed cell.
    struct Frame
    {
        Rect rect;
        Point offset;
    };

    /// Most types have a phase or two of a few frames: kept inline, a draw reaches them in one step.
    using FrameList = boost::container::small_vector<Frame, 4>;

    /// A built phase: its texture and where each of its frames lies, by texture index.
    struct Phase
    {
        TexturePtr texture;
        /// Where the untrimmed cell's top-left corner lies from the point a draw names (the group's
        /// bottom-right tile): back by the type's displacement and the group's further tiles.
        Point origin;
        FrameList frames;
    };

    /// The built phase of one of the type's groups, built when first asked for; null when it has no
    /// texture (see `getTexture`). Every draw asks, so a built phase is one look into the type's cache.
    static const Phase* getPhase(const ThingType& type, const FrameGroup& group, int phase)
    {
        if (const Phase* built = findBuiltPhase(type, group, phase))
            return built;
        return buildPhase(type, group, phase);
    }
    /// The phase when it is built already, else null; builds nothing.
    static const Phase* findBuiltPhase(const ThingType& type, const FrameGroup& group, int phase)
    {
        const auto* self = static_cast<const ThingTypeTextures*>(type.getDrawData());
        if (!self || !g_sprites.isLoaded())
            return nullptr;
        return self->m_groups[group.type].builtPhase(phase);
    }

    /// A group's phases with the steps of its texture index (see `FrameGroup::textureIndex`), which
    /// every draw reads together. The first phase is kept in place: most things show no other, and a
    /// draw then reaches it without a further pointer.
    struct GroupPhases
    {
        uint32_t phaseCount = 0;
        uint32_t layerStep = 0;
        uint32_t zStep = 0;
        uint32_t yStep = 0; ///< also the number of x patterns
        uint32_t layerSlots = 0;
        uint32_t patternY = 0;
        uint32_t patternZ = 0;
        Phase first;
        std::vector<Phase> later; ///< phases 1 on

        /// `frameIndex`: -1 for a layer slot or pattern outside the group.
        int textureIndex(int layer, int xPattern, int yPattern, int zPattern) const
        {
            if (uint32_t(layer) >= layerSlots || uint32_t(xPattern) >= yStep || uint32_t(yPattern) >= patternY ||
                uint32_t(zPattern) >= patternZ)
                return -1;
            return int(uint32_t(layer) * layerStep + uint32_t(zPattern) * zStep + uint32_t(yPattern) * yStep +
                       uint32_t(xPattern));
        }
        /// The phase, built or not; null outside the group.
        const Phase* phaseAt(int phase) const
        {
            if (uint32_t(phase) >= phaseCount)
                return nullptr;
            return phase == 0 ? &first : &later[size_t(phase) - 1];
        }
        Phase* phaseAt(int phase) { return const_cast<Phase*>(std::as_const(*this).phaseAt(phase)); }
        /// The phase when it is built already, else null; builds nothing.
        const Phase* builtPhase(int phase) const
        {
            const Phase* built = phaseAt(phase);
            return built && built->texture ? built : nullptr;
        }
    };
    /// The phases of a group of the type, once the type was drawn or measured before; null until then,
    /// for a group outside the enumeration, and for a group the type does not have or that has no phase
    /// (which a draw finds by `FrameGroup` instead).
    static const GroupPhases* findGroupPhases(const ThingType& type, FrameGroupType group)
    {
        const auto* self = static_cast<const ThingTypeTextures*>(type.getDrawData());
        if (!self || group >= FrameGroupCount || self->m_groups[group].phaseCount == 0)
            return nullptr;
        return &self->m_groups[group];
    }

    /// The idle group's first frame of its first phase (every layer slot and pattern 0) once that phase
    /// is built: what most draws of items ask for, kept at the front so that such a draw reads one line.
    struct FirstFrame
    {
        TexturePtr texture; ///< null until built
        /// Where the frame's top-left pixel lies from the point a draw names (the phase's origin plus
        /// the frame's offset).
        Point at;
        Rect rect;
    };
    /// The built first frame, or null; builds nothing.
    static const FirstFrame* findFirstFrame(const ThingType& type)
    {
        const auto* self = static_cast<const ThingTypeTextures*>(type.getDrawData());
        return self && self->m_firstFrame.texture ? &self->m_firstFrame : nullptr;
    }

    /// The phase texture of the group (or the first group there is); a shared empty pointer for the null
    /// type, a type without groups or sprite file, a phase outside the group, and without a graphics
    /// device (the frame list is made all the same).
    static const TexturePtr& getTexture(const ThingType& type, int phase, FrameGroupType group);
    /// The packed picture of a phase; with `computeRects` it also stores the phase's frame list. Null
    /// when the phase has no texture (see `getTexture`) or its group has no size.
    static std::shared_ptr<Image> buildTextureImage(const ThingType& type, int phase, FrameGroupType group,
                                                    bool computeRects);
    /// The frame `frame` (the texture index of its layer slot and patterns) of a phase whose frame list
    /// was made; null otherwise.
    static const Frame* findFrame(const ThingType& type, int phase, FrameGroupType group, int frame);
    /// How far the visible pixels of a frame reach from its cell's top-left corner, at most the cell's
    /// larger side in pixels; builds the phase's texture first. 0 when there is no such frame.
    static int getExactSize(const ThingType& type, int layer, int xPattern, int yPattern, int zPattern, int phase,
                            FrameGroupType group);

    /// 5 for outfits with a colour mask, else 1.
    static int layerSlots(const ThingType& type, const FrameGroup& group);
    /// The texture index of a frame of the group; -1 when the layer slot or a pattern lies outside it,
    /// so that an index from the server never reaches another frame of the texture.
    static int frameIndex(const ThingType& type, const FrameGroup& group, int layer, int xPattern, int yPattern,
                          int zPattern)
    {
        if (layer < 0 || layer >= layerSlots(type, group) || xPattern < 0 || xPattern >= group.patternX ||
            yPattern < 0 || yPattern >= group.patternY || zPattern < 0 || zPattern >= group.patternZ)
            return -1;
        return group.textureIndex(layer, xPattern, yPattern, zPattern);
    }
    /// Unique per phase texture: category, group type, id and phase in bits 56, 48, 32 and 16.
    static uint64_t atlasKey(const ThingType& type, const FrameGroup& group, int phase);
    /// The atlas page group of the type's kind: items by their first stack attribute 3 to 7, creatures
    /// 8, effects and missiles 10.
    static uint8_t atlasGroup(const ThingType& type);

    /// Logs, once per type, that a tile names a sprite the sprite file does not hold.
    static void reportSpritePastFile(const ThingType& type, uint32_t id);
    /// The generations of the thing types and the sprites, as one number: a phase built under another was
    /// built from other types or pictures.
    static uint64_t typesGeneration();

private:
    static const Phase* buildPhase(const ThingType& type, const FrameGroup& group, int phase);
    /// The sprite atlas, emptied first when the thing types or the sprites were loaded anew since it was
    /// last filled.
    static TextureAtlas* spriteAtlasOfTheseTypes();
    static ThingTypeTextures& of(const ThingType& type);
    Phase* phaseOf(const FrameGroup& group, int phase);

    FirstFrame m_firstFrame; ///< first, beside the object's table pointer
    /// By group type.
    std::array<GroupPhases, FrameGroupCount> m_groups;
    bool m_reportedSpritePastFile = false;
    bool m_reportedEmptyGroup = false;
    bool m_reportedOversizedPhase = false;
};
