/*
 * Keeps an item's ids, count and optional data, and picks the picture drawn for it. Setting the id
 * looks up the server id, the type and its frame group, and gives the item its own animator when
 * the group has one. Drawing looks the type up again, then takes the phase from that animator or
 * the clock, and the patterns from count, hook, fluid or position. Changes of id, count, colour,
 * shader or tooltip are reported to the tile. Rarely used values live in a separate block,
 * allocated on first need.
 */
#include "client/world/Item.h"

#include "client/world/Map.h"
#include "client/world/ThingPool.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/Tile.h"
#include "client/world/WorldSeams.h"

#include "framework/core/Clock.h"
#include "framework/core/Logger.h"
#include "framework/util/colormatch.h"

#include <algorithm>
#include <array>

namespace {

/// The fluid colour index of each fluid kind 0 to 17.
constexpr std::array<int, 18> kFluidColors = {0, 1, 7, 3, 3, 2, 4, 3, 5, 6, 7, 2, 5, 3, 5, 6, 3, 3};

/// The frame group an item draws: idle, else the first there is.
const FrameGroup* itemGroup(const ThingType& type)
{
    if (const FrameGroup* idle = type.getFrameGroup(FrameGroupIdle))
        return idle;
    return type.getFrameGroup(FrameGroupMoving);
}

size_t itemTypeCount()
{
    return g_things.getThingTypes(ThingCategoryItem).size();
}

/// getAnimationPhase for the item's group.
int groupPhase(const FrameGroup* group, bool animate, Animator* animator)
{
    return Item::animationPhase(group ? group->phases : 0, animate, animator);
}

/// calculatePatterns for an item of a type and its group, with the item's count or subtype and square.
void itemPatterns(const ThingType& type, const FrameGroup* group, int countOrSubType, const Position& position,
                  int& xPattern, int& yPattern, int& zPattern)
{
    const int numX = group ? group->patternX : 0;
    const int numY = group ? group->patternY : 0;
    const int numZ = group ? group->patternZ : 0;

    // Small stacks have a picture each, larger ones share one by range: count 4 gives column 3 of
    // row 0, 7 gives column 0 of row 1, 30 gives column 2 of row 1. Stackable types with another
    // layout fall through to the cases below.
    if (type.isStackable() && numX == 4 && numY == 2) {
        // A negative count becomes a very large unsigned one and so gets the picture of 50 and
        // more.
        const auto count = uint32_t(countOrSubType);
        if (count == 0) {
            xPattern = 0;
            yPattern = 0;
        } else if (count < 5) {
            xPattern = int(count) - 1;
            yPattern = 0;
        } else if (count < 10) {
            xPattern = 0;
            yPattern = 1;
        } else if (count < 25) {
            xPattern = 1;
            yPattern = 1;
        } else if (count < 50) {
            xPattern = 2;
            yPattern = 1;
        } else {
            xPattern = 3;
            yPattern = 1;
        }
        return;
    }

    if (type.isHangable()) {
        const TilePtr& tile = g_map.getTile(position);
        if (!tile)
            return;
        // The south hook is tested first and wins when both are present. A type with too few
        // columns for the hook's picture stays at column 0.
        if (tile->needsHookSouth())
            xPattern = numX >= 2 ? 1 : 0;
        else if (tile->needsHookEast())
            xPattern = numX >= 3 ? 2 : 0;
        return;
    }

    if (type.isSplash() || type.isFluidContainer()) {
        const int subType = countOrSubType;
        // Fluid kind 9 has colour 6, which is column 6 % 4 = 2 and row 6 / 4 = 1 in a group of
        // four columns and two rows; the outer remainders keep the index inside a smaller group. A
        // kind outside the table takes colour 0.
        const int color = subType >= 0 && subType < int(kFluidColors.size()) ? kFluidColors[size_t(subType)] : 0;
        xPattern = numX >= 1 ? (color % 4) % numX : 0;
        yPattern = numY >= 1 ? (color / 4) % numY : 0;
        return;
    }

    // Most types have one pattern a way: no division for those.
    xPattern = numX > 1 ? position.x % numX : 0;
    // Neighbouring squares take successive patterns, so a picture spread over several squares
    // joins up: y 101 with 3 rows gives row 2.
    yPattern = numY > 1 ? position.y % numY : 0;
    zPattern = numZ > 1 ? position.z % numZ : 0;
}

} // namespace

ItemPtr Item::create(int id)
{
    auto item = makePooled<Item>();
    item->setId(uint32_t(id));
    return item;
}

void Item::setId(uint32_t id)
{
    if (id == 0 || id >= itemTypeCount())
        id = 0;
    const ItemTypePtr& itemType = g_things.findItemTypeByClientId(uint16_t(id));
    m_serverId = itemType ? itemType->getServerId() : 0;
    // Assigned before the group lookup below, which finds the type through it.
    m_clientId = uint16_t(id);
    const FrameGroup* group = itemGroup(*Item::rawGetThingType());
    if (group && group->animator) {
        // A separate animator for this item, so its phase advances apart from other items of the
        // type.
        m_animator = std::make_shared<Animator>();
        m_animator->resetFrom(*group->animator);
    } else {
        m_animator.reset();
    }
    // A new type can change the tile's heights, its ground and what its square covers.
    notifyTileOfChange();
}

void Item::setCount(int count)
{
    if (count == m_countOrSubType)
        return;
    m_countOrSubType = count;
    notifyTileOfChange();
}

void Item::setColor(const Color& color)
{
    // Compared before the assignment, since afterwards the old colour is gone.
    const bool same = sameColor(color, m_color);
    m_color = color;
    if (!same)
        notifyTileOfChange();
}

void Item::setShader(const std::string& shader)
{
    if (shader == getShader())
        return;
    setExtra(&Extras::shader, shader);
    notifyTileOfChange();
}

const ThingTypePtr& Item::getThingType() const
{
    return g_things.getThingType(m_clientId, ThingCategoryItem);
}

ThingType* Item::rawGetThingType() const
{
    const auto& types = g_things.getThingTypes(ThingCategoryItem);
    // setId keeps the id inside the table; the table may have been reloaded smaller since.
    return m_clientId < types.size() && types[m_clientId] ? types[m_clientId].get() : g_things.getNullThingType().get();
}

int Item::getCount() const
{
    return isStackable() ? m_countOrSubType : 1;
}

int Item::getSubType() const
{
    return isSplash() || isFluidContainer() ? m_countOrSubType : 0;
}

bool Item::isValid() const
{
    return m_clientId != 0 && m_clientId < itemTypeCount();
}

std::string Item::getName() const
{
    const ItemTypePtr& itemType = g_things.findItemTypeByClientId(m_clientId);
    return itemType ? itemType->getName() : std::string();
}

Item::Extras& Item::extras()
{
    // Allocates the block when there is none, which is why the getters test m_extras instead of
    // calling this.
    if (!m_extras)
        m_extras = std::make_unique<Extras>();
    return *m_extras;
}

const std::string& Item::getShader() const
{
    // Static, because the method returns a reference that must outlive the call.
    static const std::string none;
    return m_extras ? m_extras->shader : none;
}

const std::string& Item::getDescription() const
{
    static const std::string none;
    return m_extras ? m_extras->description : none;
}

void Item::setTooltip(uint16_t clientId, const std::string& name, const std::string& text)
{
    if (clientId == 0 || name.empty() || text.empty()) {
        if (!m_extras)
            return;
        // Read before the id is cleared: an item that had no tooltip needs no notice to its tile.
        const bool had = m_extras->tooltipClientId != 0;
        m_extras->tooltipClientId = 0;
        m_extras->tooltipName.clear();
        m_extras->tooltipText.clear();
        if (had)
            notifyTileOfChange();
        return;
    }
    Extras& own = extras();
    own.tooltipClientId = clientId;
    own.tooltipName = name;
    own.tooltipText = text;
    notifyTileOfChange();
}

bool Item::isContainerIndex(int index) const
{
    // Without extras the list counts as empty, so no index passes. A true answer therefore also
    // tells the callers that m_extras is set, and they use it without a test of their own.
    const size_t count = m_extras ? m_extras->containerItems.size() : 0;
    if (index >= 0 && size_t(index) < count)
        return true;
    g_logger.error("container item index {} out of range (0 to {})", index, int(count) - 1);
    return false;
}

void Item::addContainerItem(const ItemPtr& item)
{
    extras().containerItems.push_back(item);
}

bool Item::addContainerItemIndexed(const ItemPtr& item, int index)
{
    if (!isContainerIndex(index))
        return false;
    m_extras->containerItems[size_t(index)] = item;
    return true;
}

ItemPtr Item::getContainerItem(int index) const
{
    if (!isContainerIndex(index))
        return nullptr;
    return m_extras->containerItems[size_t(index)];
}

bool Item::removeContainerItem(int index)
{
    if (!isContainerIndex(index))
        return false;
    // Empties the slot but keeps it, so later items hold their indexes: removing index 1 of three
    // items leaves three slots, and asking for index 1 then gives null without an error logged.
    m_extras->containerItems[size_t(index)].reset();
    return true;
}

int Item::animationPhase(int phases, bool animate, Animator* animator)
{
    if (phases < 2)
        return 0;
    if (!animate)
        return phases - 1;
    if (animator)
        return animator->getPhase();
    // With 3 phases the cycle is 1500 ms; at clock time 4200 the remainder is 1200 and the phase
    // 2.
    const int64_t cycle = int64_t(phases) * 500;
    return int((g_clock.millis() % cycle) / 500);
}

int Item::getAnimationPhase(bool animate)
{
    return groupPhase(itemGroup(*rawGetThingType()), animate, m_animator.get());
}

void Item::calculatePatterns(int& xPattern, int& yPattern, int& zPattern) const
{
    if (m_clientId == 0 || m_clientId >= itemTypeCount())
        return;
    const ThingType& type = *rawGetThingType();
    itemPatterns(type, itemGroup(type), m_countOrSubType, m_position, xPattern, yPattern, zPattern);
}

void Item::draw(const Point& dest, float scaleFactor, bool animate, LightView* lightView)
{
    WorldPainter* painter = world::painter();
    if (m_clientId == 0 || !painter)
        return;
    // The type and its group looked up once for the phase, the patterns and the picture. An id past a
    // reloaded, smaller table draws as the null type, which has no group: patterns and phase stay 0.
    const ThingType& type = *rawGetThingType();
    const FrameGroup* group = itemGroup(type);
    WorldPainter::ThingDraw draw;
    draw.dest = dest;
    draw.scaleFactor = scaleFactor;
    draw.animationPhase = groupPhase(group, animate, m_animator.get());
    itemPatterns(type, group, m_countOrSubType, m_position, draw.xPattern, draw.yPattern, draw.zPattern);
    if (!sameColor(m_color, Color::alpha))
        draw.color = m_color;
    if (m_extras)
        draw.shader = m_extras->shader;
    draw.lightView = lightView;
    painter->drawThingType(type, draw);

    if (m_marked) {
        // The far corner is inclusive, hence the - 1 below: at scale 1 the frame reaches 31 pixels
        // past dest and is 2 thick. At scale 0.25 the thickness would truncate to 0, so it is held
        // at 1.
        const int size = int(scaleFactor * 32);
        const Rect rect(dest, Point(dest.x + size - 1, dest.y + size - 1));
        painter->drawBoundingRect(rect, std::max(1, int(scaleFactor + scaleFactor)), getMarkedColor());
    }
}

int Item::getExactSize(int layer, int xPattern, int yPattern, int zPattern, int, FrameGroupType)
{
    if (!world::painter())
        return 0;
    // The phase and frame group the caller passes are ignored: the phase is the one shown now, and
    // asking for it can move the item's animator on.
    const int phase = getAnimationPhase(true);
    calculatePatterns(xPattern, yPattern, zPattern);
    return rawGetThingType()->getExactSize(layer, xPattern, yPattern, zPattern, phase, FrameGroupIdle);
}
