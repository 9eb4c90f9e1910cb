#pragma once

#include "client/world/Animator.h"
#include "client/world/ThingTypeArena.h"
#include "client/world/ThingTypeDefs.h"

#include "framework/core/LuaObject.h"
#include "framework/util/point.h"
#include "framework/util/size.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <vector>

class FileStream;
class ThingType;
using ThingTypePtr = std::shared_ptr<ThingType>;
/// Sprite ids of a frame group; they live in the arena of the load that read them.
using SpriteIds = std::pmr::vector<uint32_t>;

/// One picture set of a thing type: its size in tiles, patterns, layers, phases, the sprite ids of
/// every frame and the animator of a group with more than one phase.
struct FrameGroup
{
    FrameGroupType type = FrameGroupIdle;
    /// Width and height in tiles as read.
    uint8_t width = 0;
    uint8_t height = 0;
    bool animated = false;
    /// Tile column fastest, then tile row, layer, pattern x, y, z, and the phase slowest.
    SpriteIds spriteIds;
    Size size{};
    AnimatorPtr animator{};
    int phases = 0;
    /// The exact size in pixels; 32 for a group of one tile.
    int realSize = 32;
    int patternX = 0;
    int patternY = 0;
    int patternZ = 0;
    int layers = 0;

    /// Where a frame sits within one phase's texture: pattern x fastest, then y, z and the layer slot.
    int textureIndex(int layer, int xPattern, int yPattern, int zPattern) const
    {
        // Unsigned, as the sprite index: the numbers of a group without sprites may overflow.
        uint64_t index = uint64_t(layer);
        index = index * uint64_t(patternZ) + uint64_t(zPattern);
        index = index * uint64_t(patternY) + uint64_t(yPattern);
        index = index * uint64_t(patternX) + uint64_t(xPattern);
        return static_cast<int>(index);
    }
};

/// What the drawing keeps for a thing type (its phase textures and frame lists). The drawing makes it on
/// first use; it goes with the type. The world never looks inside.
class ThingTypeDrawData
{
public:
    virtual ~ThingTypeDrawData() = default;
};

/// The shared appearance and behaviour of one kind of world thing (an item kind, a creature look, an
/// effect or a missile), read from one entry of the thing-type file. A type that was never read is
/// null, of no category.
class ThingType : public LuaObject
{
public:
    /// Reads one entry at the stream's position. Throws on damage; the type is then half read. With
    /// an arena, the sprite ids and animators are made in it.
    void unserialize(uint16_t clientId, ThingCategory category, const std::shared_ptr<FileStream>& fin,
                     const ThingTypeArenaPtr& arena = nullptr);

    uint16_t getId() const { return m_id; }
    ThingCategory getCategory() const { return m_category; }
    bool isNull() const { return m_null; }
    int getElevation() const { return m_elevation; }
    const Point& getDisplacement() const { return m_displacement; }
    int getDisplacementX() const { return m_displacement.x; }
    int getDisplacementY() const { return m_displacement.y; }

    bool hasAttribute(ThingAttr attr) const { return m_attrs.test(attr); }

    // Flag queries: whether the attribute was read.
    bool isGround() const { return hasAttribute(ThingAttrGround); }
    bool isGroundBorder() const { return hasAttribute(ThingAttrGroundBorder); }
    bool isOnBottom() const { return hasAttribute(ThingAttrOnBottom); }
    bool isOnTop() const { return hasAttribute(ThingAttrOnTop); }
    bool isContainer() const { return hasAttribute(ThingAttrContainer); }
    bool isStackable() const { return hasAttribute(ThingAttrStackable); }
    bool isForceUse() const { return hasAttribute(ThingAttrForceUse); }
    bool isMultiUse() const { return hasAttribute(ThingAttrMultiUse); }
    bool isWritable() const { return hasAttribute(ThingAttrWritable); }
    bool isWritableOnce() const { return hasAttribute(ThingAttrWritableOnce); }
    bool isFluidContainer() const { return hasAttribute(ThingAttrFluidContainer); }
    bool isSplash() const { return hasAttribute(ThingAttrSplash); }
    bool isNotWalkable() const { return hasAttribute(ThingAttrNotWalkable); }
    bool isNotMoveable() const { return hasAttribute(ThingAttrNotMoveable); }
    bool blockProjectile() const { return hasAttribute(ThingAttrBlockProjectile); }
    bool isNotPathable() const { return hasAttribute(ThingAttrNotPathable); }
    bool isPickupable() const { return hasAttribute(ThingAttrPickupable); }
    bool isHangable() const { return hasAttribute(ThingAttrHangable); }
    bool isHookSouth() const { return hasAttribute(ThingAttrHookSouth); }
    bool isHookEast() const { return hasAttribute(ThingAttrHookEast); }
    bool isRotateable() const { return hasAttribute(ThingAttrRotateable); }
    bool hasLight() const { return hasAttribute(ThingAttrLight); }
    bool isDontHide() const { return hasAttribute(ThingAttrDontHide); }
    bool isTranslucent() const { return hasAttribute(ThingAttrTranslucent); }
    bool hasDisplacement() const { return hasAttribute(ThingAttrDisplacement); }
    bool hasElevation() const { return hasAttribute(ThingAttrElevation); }
    bool isLyingCorpse() const { return hasAttribute(ThingAttrLyingCorpse); }
    bool isAnimateAlways() const { return hasAttribute(ThingAttrAnimateAlways); }
    bool hasMiniMapColor() const { return hasAttribute(ThingAttrMinimapColor); }
    bool hasLensHelp() const { return hasAttribute(ThingAttrLensHelp); }
    bool isFullGround() const { return hasAttribute(ThingAttrFullGround); }
    bool isIgnoreLook() const { return hasAttribute(ThingAttrIgnoreLook); }
    bool isCloth() const { return hasAttribute(ThingAttrCloth); }
    bool isMarketable() const { return hasAttribute(ThingAttrMarket); }
    bool isUsable() const { return hasAttribute(ThingAttrUsable); }
    bool isWrapable() const { return hasAttribute(ThingAttrWrapable); }
    bool isUnwrapable() const { return hasAttribute(ThingAttrUnwrapable); }
    bool isTopEffect() const { return hasAttribute(ThingAttrTopEffect); }
    bool isChargeable() const { return hasAttribute(ThingAttrChargeable); }

    // Value queries: the stored value, 0 or the default when the attribute is absent.
    uint16_t getGroundSpeed() const { return value(ThingAttrGround); }
    uint16_t getMinimapColor() const { return value(ThingAttrMinimapColor); }
    uint16_t getLensHelp() const { return value(ThingAttrLensHelp); }
    uint16_t getClothSlot() const { return value(ThingAttrCloth); }
    uint16_t getUsable() const { return value(ThingAttrUsable); }
    /// Code 9's length when present, else code 8's, else 0.
    uint16_t getMaxTextLength() const;
    Light getLight() const { return hasLight() ? m_light : Light(); }
    MarketData getMarketData() const { return m_market ? *m_market : MarketData(); }

    /// True removes the not-pathable flag, false sets it.
    void setPathable(bool pathable);
    /// The scripts' form, which names a frame group first; the flag belongs to the whole type.
    void setPathable(FrameGroupType, bool pathable) { setPathable(pathable); }

    // Frame-group queries: the asked group, else the first group there is, else 0 and empty.
    int getWidth(FrameGroupType group = FrameGroupIdle) const;
    int getHeight(FrameGroupType group = FrameGroupIdle) const;
    int getRealSize(FrameGroupType group = FrameGroupIdle) const;
    /// The size in pixels that one picture really covers, measured by the attached painter from the
    /// picture's visible pixels; 0 without a painter.
    int getExactSize(int layer, int xPattern, int yPattern, int zPattern, int animationPhase,
                     FrameGroupType group) const;
    int getLayers(FrameGroupType group = FrameGroupIdle) const;
    int getNumPatternX(FrameGroupType group = FrameGroupIdle) const;
    int getNumPatternY(FrameGroupType group = FrameGroupIdle) const;
    int getNumPatternZ(FrameGroupType group = FrameGroupIdle) const;
    int getAnimationPhases(FrameGroupType group = FrameGroupIdle) const;
    AnimatorPtr getAnimator(FrameGroupType group = FrameGroupIdle) const;
    const SpriteIds& getSprites(FrameGroupType group = FrameGroupIdle) const;
    int64_t getAnimationDuration(FrameGroupType group = FrameGroupIdle) const;
    /// The asked group, else the first group there is; null for a type without groups.
    const FrameGroup* groupOrFallback(FrameGroupType group) const
    {
        if (const FrameGroup* asked = getFrameGroup(group))
            return asked;
        for (const auto& slot : m_frameGroups) {
            if (slot)
                return &*slot;
        }
        return nullptr;
    }
    /// The group of this type, or null when the slot is empty (no fall-back).
    const FrameGroup* getFrameGroup(FrameGroupType group) const
    {
        if (group >= FrameGroupCount || !m_frameGroups[group])
            return nullptr;
        return &*m_frameGroups[group];
    }

    /// Where a frame's tile sits in the group's sprite ids.
    int getSpriteIndex(int w, int h, int layer, int xPattern, int yPattern, int zPattern, int phase,
                       FrameGroupType group = FrameGroupIdle) const;
    /// Where a frame sits within one phase's texture.
    int getTextureIndex(int layer, int xPattern, int yPattern, int zPattern,
                        FrameGroupType group = FrameGroupIdle) const;

    /// The bone of directions 0 to 3 once any was set; (0, 0) otherwise.
    const Point& getBones(int direction) const;
    void setBones(int direction, const Point& bone);

    ThingTypeDrawData* getDrawData() const { return m_drawData.get(); }
    /// Kept beside the type's appearance, which it only caches: drawing a const type may fill it.
    void setDrawData(std::unique_ptr<ThingTypeDrawData> data) const { m_drawData = std::move(data); }

private:
    uint16_t value(ThingAttr attr) const { return attr < m_values.size() && hasAttribute(attr) ? m_values[attr] : 0; }
    int groupValue(FrameGroupType group, int FrameGroup::*field) const;
    void readAttributes(const std::shared_ptr<FileStream>& fin);
    void readFrameGroup(const std::shared_ptr<FileStream>& fin, const ThingTypeArenaPtr& arena);

    bool m_null = true;
    uint16_t m_id = 0;
    ThingCategory m_category = ThingInvalidCategory;
    int m_elevation = 0;
    std::vector<Point> m_bones;
    bool m_hasBones = false;
    Point m_displacement;
    /// Which attribute codes were read; the values of the codes with a number beside them.
    std::bitset<256> m_attrs;
    std::array<uint16_t, ThingAttrTopEffect + 1> m_values{};
    Light m_light;
    std::unique_ptr<MarketData> m_market;
    std::array<std::optional<FrameGroup>, FrameGroupCount> m_frameGroups;
    mutable std::unique_ptr<ThingTypeDrawData> m_drawData;
};
