/*
 * Gives things on the map their shared behaviour, mostly by asking the thing type behind them.
 * Subclasses supply the type by overriding rawGetThingType; the size, attribute and market queries
 * here go through it, and the base class answers with the manager's null type. Changes to
 * position, hiding or marking are stored first and then reported to the tile concerned. Positions
 * with x 65535 lie off the map, and the stack and container lookups read their y and z
 * differently.
 */
#include "client/world/Thing.h"

#include "client/world/Map.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/Tile.h"
#include "client/world/WorldHooks.h"

#include "framework/core/Clock.h"
#include "framework/core/Logger.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

void Thing::draw(const Point&, float, bool, LightView*) {}

const ThingTypePtr& Thing::getThingType() const
{
    return g_things.getNullThingType();
}

// Must not answer null: the queries below use the pointer unchecked. The null type stays owned by
// the manager.
ThingType* Thing::rawGetThingType() const
{
    return g_things.getNullThingType().get();
}

Point Thing::getDisplacement() const
{
    return rawGetThingType()->getDisplacement();
}

int Thing::getDisplacementX() const
{
    return rawGetThingType()->getDisplacementX();
}

int Thing::getDisplacementY() const
{
    return rawGetThingType()->getDisplacementY();
}

int Thing::getExactSize(int layer, int xPattern, int yPattern, int zPattern, int animationPhase,
                        FrameGroupType frameGroup)
{
    return rawGetThingType()->getExactSize(layer, xPattern, yPattern, zPattern, animationPhase, frameGroup);
}

// Asks for the idle frame group whatever the thing is doing.
AnimatorPtr Thing::getAnimator() const
{
    return rawGetThingType()->getAnimator(FrameGroupIdle);
}

void Thing::setPosition(const Position& position)
{
    if (m_position == position)
        return;
    // A copy, because m_position is overwritten before the old square is notified and
    // onPositionChange needs both.
    const Position oldPosition = m_position;
    m_position = position;
    // An item's picture may follow its square; a script can move one that its tile still holds.
    if (oldPosition.isMapPosition() && isItem())
        notifyTileOfChangeAt(oldPosition);
    onPositionChange(position, oldPosition);
}

void Thing::setHidden(bool hidden)
{
    if (m_hidden == hidden)
        return;
    // Stored before the notice, so the tile sees the new state; a call that changes nothing
    // returns above and sends none.
    m_hidden = hidden;
    notifyTileOfChange();
}

void Thing::notifyTileOfChangeAt(const Position& position) const
{
    if (!position.isMapPosition())
        return;
    // A square without a tile has nobody to tell, so the change passes silently.
    if (const TilePtr& tile = g_map.getTile(position))
        tile->onThingChanged(*this);
}

// The first match wins, so the order matters: a type flagged both ground and on top counts as
// ground, and the type's flags come before the creature test.
int Thing::getStackPriority() const
{
    const ThingType* type = rawGetThingType();
    if (type->isGround())
        return StackPriorityGround;
    if (type->isGroundBorder())
        return StackPriorityGroundBorder;
    if (type->isOnBottom())
        return StackPriorityOnBottom;
    if (type->isOnTop())
        return StackPriorityOnTop;
    if (isCreature())
        return StackPriorityCreature;
    return StackPriorityCommon;
}

int Thing::getStackPos()
{
    // An item off the map carries its stack position in z, read as a signed 16-bit number, so
    // 0xFFFF comes out as -1.
    if (m_position.x == 65535 && isItem())
        return int16_t(uint16_t(m_position.z));
    if (const TilePtr& tile = g_map.getTile(m_position))
        return tile->getThingStackPos(selfAs<Thing>());
    // Reached when the thing's square has no tile; -1 tells the caller that there is no position.
    g_logger.error("got a thing with invalid stackpos");
    return -1;
}

TilePtr Thing::getTile() const
{
    return g_map.getTile(m_position);
}

ContainerPtr Thing::getParentContainer() const
{
    // Bit 0x40 of y marks a container, and the other bits are its id: y 0x43 names container 3.
    // Without the bit, or on the map, there is no parent.
    if (m_position.x != 65535 || !(m_position.y & 0x40))
        return nullptr;
    // The hooks may be absent, and then no container is found.
    const WorldHooks* hooks = worldHooks();
    return hooks ? hooks->getContainer(m_position.y & ~0x40) : nullptr;
}

Color Thing::getMarkedColor()
{
    if (!m_marked)
        return Color::white;
    const int64_t t = g_clock.millis();
    // This is 500 minus the milliseconds within the current second, so the alpha falls from 0.6 to
    // 0.1 and climbs back once a second: at 0 ms it is 0.6, at 500 ms 0.1 and at 750 ms 0.35.
    const int64_t a = (t / 1000) * 1000 - t + 500;
    m_markedColor.setAlpha(float(std::llabs(a)) / 1000.0f + 0.1f);
    return m_markedColor;
}

void Thing::setMarked(const std::string& color)
{
    const bool wasMarked = m_marked;
    // An empty string removes the mark and keeps the last colour, which getMarkedColor ignores
    // while unmarked.
    m_marked = !color.empty();
    if (m_marked) {
        std::istringstream in(color);
        Color parsed = m_markedColor;
        in >> parsed;
        m_markedColor = parsed;
    }
    // Just the step between marked and unmarked is reported; another colour on a marked thing is
    // not.
    if (m_marked != wasMarked)
        notifyTileOfChange();
}

int Thing::getAnimationPhases(FrameGroupType group) const
{
    return rawGetThingType()->getAnimationPhases(group);
}

int Thing::getWidth(FrameGroupType group) const
{
    return rawGetThingType()->getWidth(group);
}

int Thing::getHeight(FrameGroupType group) const
{
    return rawGetThingType()->getHeight(group);
}

// Defines a Thing method that asks the type's method of the same name, so a new entry needs that
// method in both classes. Subclasses that override rawGetThingType get the right answers without
// overriding these.
#define VELMORA_THING_ATTR_TEST(name)                                                                                  \
    bool Thing::name() const                                                                                           \
    {                                                                                                                  \
        return rawGetThingType()->name();                                                                              \
    }
VELMORA_THING_ATTR_TEST(isGround)
VELMORA_THING_ATTR_TEST(isGroundBorder)
VELMORA_THING_ATTR_TEST(isOnBottom)
VELMORA_THING_ATTR_TEST(isOnTop)
VELMORA_THING_ATTR_TEST(isContainer)
VELMORA_THING_ATTR_TEST(isStackable)
VELMORA_THING_ATTR_TEST(isForceUse)
VELMORA_THING_ATTR_TEST(isMultiUse)
VELMORA_THING_ATTR_TEST(isFluidContainer)
VELMORA_THING_ATTR_TEST(isSplash)
VELMORA_THING_ATTR_TEST(isNotMoveable)
VELMORA_THING_ATTR_TEST(isNotWalkable)
VELMORA_THING_ATTR_TEST(isNotPathable)
VELMORA_THING_ATTR_TEST(blockProjectile)
VELMORA_THING_ATTR_TEST(isPickupable)
VELMORA_THING_ATTR_TEST(isHangable)
VELMORA_THING_ATTR_TEST(isHookSouth)
VELMORA_THING_ATTR_TEST(isHookEast)
VELMORA_THING_ATTR_TEST(isRotateable)
VELMORA_THING_ATTR_TEST(isTranslucent)
VELMORA_THING_ATTR_TEST(isLyingCorpse)
VELMORA_THING_ATTR_TEST(isFullGround)
VELMORA_THING_ATTR_TEST(isIgnoreLook)
VELMORA_THING_ATTR_TEST(isMarketable)
VELMORA_THING_ATTR_TEST(isUsable)
VELMORA_THING_ATTR_TEST(isWrapable)
VELMORA_THING_ATTR_TEST(isUnwrapable)
VELMORA_THING_ATTR_TEST(isTopEffect)
VELMORA_THING_ATTR_TEST(isDontHide)
VELMORA_THING_ATTR_TEST(hasLight)
VELMORA_THING_ATTR_TEST(hasLensHelp)
VELMORA_THING_ATTR_TEST(hasElevation)
#undef VELMORA_THING_ATTR_TEST

int Thing::getElevation() const
{
    return rawGetThingType()->getElevation();
}

uint16_t Thing::getClothSlot() const
{
    return rawGetThingType()->getClothSlot();
}

// Returns the data by value, so a caller may change its copy without touching the type.
MarketData Thing::getMarketData() const
{
    return rawGetThingType()->getMarketData();
}
