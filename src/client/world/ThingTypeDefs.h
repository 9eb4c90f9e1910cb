#pragma once

#include <cstdint>
#include <string>

/// The four tables of thing types; `ThingInvalidCategory` marks a type that was never read.
enum ThingCategory : uint8_t
{
    ThingCategoryItem = 0,
    ThingCategoryCreature = 1,
    ThingCategoryEffect = 2,
    ThingCategoryMissile = 3,
    ThingInvalidCategory = 4,
    ThingLastCategory = ThingInvalidCategory,
};

/// The picture sets of a thing type: every type has an idle group; creatures may add moving pictures.
enum FrameGroupType : uint8_t
{
    FrameGroupIdle = 0,
    FrameGroupMoving = 1,
    FrameGroupCount = 2,
};

/// The attribute codes of the thing-type file. Codes the list does not name (16, 39 to 253) are
/// flags without payload.
enum ThingAttr : uint8_t
{
    ThingAttrGround = 0,
    ThingAttrGroundBorder = 1,
    ThingAttrOnBottom = 2,
    ThingAttrOnTop = 3,
    ThingAttrContainer = 4,
    ThingAttrStackable = 5,
    ThingAttrForceUse = 6,
    ThingAttrMultiUse = 7,
    ThingAttrWritable = 8,
    ThingAttrWritableOnce = 9,
    ThingAttrFluidContainer = 10,
    ThingAttrSplash = 11,
    ThingAttrNotWalkable = 12,
    ThingAttrNotMoveable = 13,
    ThingAttrBlockProjectile = 14,
    ThingAttrNotPathable = 15,
    ThingAttrPickupable = 17,
    ThingAttrHangable = 18,
    ThingAttrHookSouth = 19,
    ThingAttrHookEast = 20,
    ThingAttrRotateable = 21,
    ThingAttrLight = 22,
    ThingAttrDontHide = 23,
    ThingAttrTranslucent = 24,
    ThingAttrDisplacement = 25,
    ThingAttrElevation = 26,
    ThingAttrLyingCorpse = 27,
    ThingAttrAnimateAlways = 28,
    ThingAttrMinimapColor = 29,
    ThingAttrLensHelp = 30,
    ThingAttrFullGround = 31,
    ThingAttrIgnoreLook = 32,
    ThingAttrCloth = 33,
    ThingAttrMarket = 34,
    ThingAttrUsable = 35,
    ThingAttrWrapable = 36,
    ThingAttrUnwrapable = 37,
    ThingAttrTopEffect = 38,
    ThingAttrChargeable = 254,
    ThingAttrLast = 255,
};

/// The light a thing gives; the default is no light in colour 215.
struct Light
{
    uint8_t intensity = 0;
    uint8_t color = 215;

    bool operator==(const Light&) const = default;
};

/// What the market shows of an item type; the default is an empty name and zeros.
struct MarketData
{
    std::string name;
    int32_t category = 0;
    uint16_t requiredLevel = 0;
    uint16_t restrictVocation = 0;
    uint16_t showAs = 0;
    uint16_t tradeAs = 0;

    bool operator==(const MarketData&) const = default;
};
