/*
 * Decodes one entry of the thing-type file into a ThingType and answers questions about its frame
 * groups. Reading runs strictly forward through the stream: attributes up to their end code, then
 * one or more frame groups, each with its sizes, optional animator and sprite ids. Nothing in the
 * format is skipped by length, so a field read with the wrong width shifts whatever follows it.
 * The getters then resolve a group through groupOrFallback and give 0, null or an empty list when
 * the type has no group at all.
 */
#include "client/world/ThingType.h"
#include "client/world/WorldSeams.h"

#include "framework/resources/FileStream.h"
#include "framework/util/exception.h"

#include <bit>
#include <fmt/format.h>

namespace {

/// An entry may hold at most this many attributes before its end code.
constexpr int kMaxAttributes = 254;
/// The most sprites one frame group may have.
constexpr uint64_t kMaxSprites = 4096;

// These two are returned by reference from getSprites and getBones, so they must outlive the
// calls; a local default there would leave the caller with a dangling reference.
const SpriteIds kNoSprites;
const Point kNoBone;

uint32_t remaining(FileStream& fin)
{
    return fin.size() - fin.tell();
}

} // namespace

// Expects a fresh object: nothing read earlier is cleared, so a second call would add to the old
// attributes and keep the old frame groups. The id and category are set first because the readers
// branch on the category and put both in their error messages.
void ThingType::unserialize(uint16_t clientId, ThingCategory category, const std::shared_ptr<FileStream>& fin,
                            const ThingTypeArenaPtr& arena)
{
    m_id = clientId;
    m_category = category;
    m_null = false;

    readAttributes(fin);

    // Only creature entries store a group count, and a type byte in each group; other categories
    // have exactly one group, which stays FrameGroupIdle. A creature count of 0 is accepted and
    // leaves the type without groups.
    const int groupCount = category == ThingCategoryCreature ? fin->getU8() : 1;
    for (int i = 0; i < groupCount; ++i)
        readFrameGroup(fin, arena);
}

void ThingType::readAttributes(const std::shared_ptr<FileStream>& fin)
{
    int count = 0;
    while (true) {
        const uint8_t attr = fin->getU8();
        if (attr == ThingAttrLast)
            return;

        // Each case must consume exactly the payload of its code, since the next byte is taken as
        // the next attribute code. A code that gains a payload needs a case here. When a code is
        // repeated, the later value replaces the earlier one.
        switch (attr) {
        case ThingAttrGround:
        case ThingAttrWritable:
        case ThingAttrWritableOnce:
        case ThingAttrMinimapColor:
        case ThingAttrLensHelp:
        case ThingAttrCloth:
        case ThingAttrUsable:
            m_values[attr] = fin->getU16();
            break;
        case ThingAttrElevation:
            m_values[attr] = fin->getU16();
            m_elevation = m_values[attr];
            break;
        case ThingAttrLight:
            // Each number is a u16 in the file, of which the low byte counts.
            m_light.intensity = static_cast<uint8_t>(fin->getU16());
            m_light.color = static_cast<uint8_t>(fin->getU16());
            break;
        case ThingAttrDisplacement:
            m_displacement.x = fin->getU16();
            m_displacement.y = fin->getU16();
            break;
        case ThingAttrMarket: {
            auto market = std::make_unique<MarketData>();
            market->category = fin->getU16();
            market->tradeAs = fin->getU16();
            market->showAs = fin->getU16();
            market->name = fin->getString();
            market->restrictVocation = fin->getU16();
            market->requiredLevel = fin->getU16();
            m_market = std::move(market);
            break;
        }
        default:
            // Every other code is a flag without payload.
            break;
        }
        m_attrs.set(attr);

        // Counts codes as read, repeats included: the 254th passes and the 255th throws, even if
        // the end code would come next.
        if (++count > kMaxAttributes)
            stdext::throw_exception(fmt::format("corrupt data (id: {}, category: {}, count: {}, lastAttr: {})", m_id,
                                                int(m_category), count, int(attr)));
    }
}

void ThingType::readFrameGroup(const std::shared_ptr<FileStream>& fin, const ThingTypeArenaPtr& arena)
{
    // The vector keeps only a raw pointer to the arena, so the arena must live as long as the
    // group does.
    FrameGroup group{.spriteIds = SpriteIds(arena ? arena.get() : std::pmr::get_default_resource())};
    if (m_category == ThingCategoryCreature) {
        const uint8_t type = fin->getU8();
        // Only two picture sets exist; any other type is a damaged entry.
        if (type >= FrameGroupCount)
            stdext::throw_exception(fmt::format("corrupt data (id: {}, category: {}, frameGroupType: {})", m_id,
                                                int(m_category), int(type)));
        group.type = static_cast<FrameGroupType>(type);
    }

    group.width = fin->getU8();
    group.height = fin->getU8();
    group.size = Size(group.width, group.height);
    // The size byte is present only for groups larger than one tile; reading it for a 1x1 group
    // would swallow the layer count.
    group.realSize = (group.width > 1 || group.height > 1) ? fin->getU8() : 32;
    group.layers = fin->getU8();
    group.patternX = fin->getU8();
    group.patternY = fin->getU8();
    group.patternZ = fin->getU8();
    group.phases = fin->getU8();

    // The animator's data lies between the phase count and the sprite ids, and only when there is
    // more than one phase. Single-phase groups keep a null animator.
    if (group.phases > 1) {
        group.animated = true;
        group.animator =
            arena ? std::allocate_shared<Animator>(ArenaAllocator<Animator>(arena)) : std::make_shared<Animator>();
        group.animator->unserialize(group.phases, fin);
    }

    // Seven byte-sized factors give at most 255^7, about 7 * 10^16, which fits in 64 bits but not
    // in 32. Example: 3 phases of 2x2 tiles with 1 layer and patterns 4, 1, 1 make 48 ids, or 192
    // bytes.
    const uint64_t count = uint64_t(group.phases) * group.height * group.width * uint64_t(group.layers) *
                           group.patternZ * group.patternY * group.patternX;
    // The message spells the limit out, so it has to change together with kMaxSprites.
    if (count > kMaxSprites)
        stdext::throw_exception("a thing type has more than 4096 sprites");
    // Checked before the resize, so a truncated entry is refused before room is made for its ids.
    if (count * 4 > remaining(*fin))
        fin->throwError("read failed");

    group.spriteIds.resize(count);
    if (count > 0 && fin->read(group.spriteIds.data(), 4, static_cast<uint32_t>(count)) != count)
        fin->throwError("read failed");
    // The ids are read in bulk as raw little-endian words, so only a big-endian host has to swap
    // them.
    if constexpr (std::endian::native == std::endian::big) {
        for (uint32_t& id : group.spriteIds)
            id = __builtin_bswap32(id);
    }

    // A later group of a type already read is read to its end and dropped.
    std::optional<FrameGroup>& slot = m_frameGroups[group.type];
    // The slot is empty here, so the group is move-constructed and its vector keeps the arena's
    // memory. Move-assigning over an existing group would keep the target's memory resource
    // instead and could copy the ids.
    if (!slot)
        slot = std::move(group);
}

uint16_t ThingType::getMaxTextLength() const
{
    // Presence decides, not the value: a write-once length of 0 is returned even if the other
    // attribute holds a larger one.
    if (hasAttribute(ThingAttrWritableOnce))
        return value(ThingAttrWritableOnce);
    return value(ThingAttrWritable);
}

void ThingType::setPathable(bool pathable)
{
    // The stored flag is the negative one, hence the inversion; it overrides what the file said.
    m_attrs.set(ThingAttrNotPathable, !pathable);
}

// Serves the getters of int fields through a member pointer. Width and height are stored as bytes,
// so their getters go through the group's Size instead.
int ThingType::groupValue(FrameGroupType group, int FrameGroup::*field) const
{
    const FrameGroup* g = groupOrFallback(group);
    return g ? g->*field : 0;
}

int ThingType::getWidth(FrameGroupType group) const
{
    const FrameGroup* g = groupOrFallback(group);
    return g ? g->size.width() : 0;
}

int ThingType::getHeight(FrameGroupType group) const
{
    const FrameGroup* g = groupOrFallback(group);
    return g ? g->size.height() : 0;
}

int ThingType::getRealSize(FrameGroupType group) const
{
    return groupValue(group, &FrameGroup::realSize);
}

int ThingType::getExactSize(int layer, int xPattern, int yPattern, int zPattern, int animationPhase,
                            FrameGroupType group) const
{
    WorldPainter* painter = world::painter();
    return painter ? painter->getExactSize(*this, layer, xPattern, yPattern, zPattern, animationPhase, group) : 0;
}

int ThingType::getLayers(FrameGroupType group) const
{
    return groupValue(group, &FrameGroup::layers);
}

int ThingType::getNumPatternX(FrameGroupType group) const
{
    return groupValue(group, &FrameGroup::patternX);
}

int ThingType::getNumPatternY(FrameGroupType group) const
{
    return groupValue(group, &FrameGroup::patternY);
}

int ThingType::getNumPatternZ(FrameGroupType group) const
{
    return groupValue(group, &FrameGroup::patternZ);
}

int ThingType::getAnimationPhases(FrameGroupType group) const
{
    return groupValue(group, &FrameGroup::phases);
}

AnimatorPtr ThingType::getAnimator(FrameGroupType group) const
{
    const FrameGroup* g = groupOrFallback(group);
    return g ? g->animator : nullptr;
}

const SpriteIds& ThingType::getSprites(FrameGroupType group) const
{
    const FrameGroup* g = groupOrFallback(group);
    return g ? g->spriteIds : kNoSprites;
}

int64_t ThingType::getAnimationDuration(FrameGroupType group) const
{
    const FrameGroup* g = groupOrFallback(group);
    return g && g->animator ? g->animator->getTotalDuration() : 0;
}

// Mixed-radix index in the order the ids were read. In a group of 3 phases, 2x2 tiles, 1 layer and
// patterns 4, 1, 1, phase 4 wraps to 1; with x pattern 2, w 1 and the rest 0, the index runs 1, 1,
// 1, 6, 6, 12, 25. Only the phase is wrapped: the other arguments must be within their ranges, or
// the result names another frame's tile.
int ThingType::getSpriteIndex(int w, int h, int layer, int xPattern, int yPattern, int zPattern, int phase,
                              FrameGroupType group) const
{
    const FrameGroup* g = groupOrFallback(group);
    if (!g)
        return 0;
    // A group without phases has no sprites; its phase term counts as 0.
    const int phaseTerm = g->phases > 0 ? phase % g->phases : 0;
    // Unsigned on purpose: a group of no sprites may still carry numbers whose product overflows;
    // for a group that has its sprites the index is exact.
    uint64_t index = uint64_t(phaseTerm);
    index = index * uint64_t(g->patternZ) + uint64_t(zPattern);
    index = index * uint64_t(g->patternY) + uint64_t(yPattern);
    index = index * uint64_t(g->patternX) + uint64_t(xPattern);
    index = index * uint64_t(g->layers) + uint64_t(layer);
    index = index * uint64_t(g->size.height()) + uint64_t(h);
    index = index * uint64_t(g->size.width()) + uint64_t(w);
    return static_cast<int>(index);
}

// Takes neither phase nor tile, because a frame has the same place in each phase's texture.
int ThingType::getTextureIndex(int layer, int xPattern, int yPattern, int zPattern, FrameGroupType group) const
{
    const FrameGroup* g = groupOrFallback(group);
    return g ? g->textureIndex(layer, xPattern, yPattern, zPattern) : 0;
}

const Point& ThingType::getBones(int direction) const
{
    if (m_hasBones && direction >= 0 && direction < static_cast<int>(m_bones.size()))
        return m_bones[std::size_t(direction)];
    return kNoBone;
}

void ThingType::setBones(int direction, const Point& bone)
{
    if (direction < 0 || direction > 3)
        return;
    // The first accepted call makes room for all four directions, so those not yet set read as a
    // default Point. The vector never grows again, which keeps references into it from getBones
    // valid across later calls.
    if (m_bones.size() < 4)
        m_bones.resize(4);
    m_hasBones = true;
    m_bones[std::size_t(direction)] = bone;
}
