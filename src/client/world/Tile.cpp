/*
 * Holds the things on one map square in stack order and answers what lies on top, whether the
 * square can be walked on or shot at, and how high it is built up. addThing and removeThing keep
 * the creature list in step with the stack, mark the light and elevation caches stale and raise
 * the revision; the refresh methods rebuild what is cached. Effects and walking creatures have
 * lists of their own outside the stack. Labels, timers, footprints, widgets and fills sit in a
 * block made when first needed. The variants ending in AndNotify also tell the map.
 */
#include "client/world/Tile.h"

#include "client/world/Creature.h"
#include "client/world/Item.h"
#include "client/world/Map.h"
#include "client/world/StaticText.h"
#include "client/world/ThingType.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/WorldHooks.h"

#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/ui/UIWidget.h"

#include <algorithm>

namespace {

/// None of ground, border, bottom item and top item.
bool isPlain(const Thing& thing)
{
    // Creatures are not ruled out here, so callers that want items only test isCreature as well.
    const ThingType& type = *thing.rawGetThingType();
    return !type.isGround() && !type.isGroundBorder() && !type.isOnBottom() && !type.isOnTop();
}

bool tileThingEventsEnabled()
{
    // Without hooks no Lua event is raised for things that come and go.
    const WorldHooks* hooks = worldHooks();
    return hooks && hooks->isTileThingLuaCallbackEnabled();
}

uint8_t addElevation(int sum, int elevation)
{
    // Added as int and capped before the cast, so the sum cannot wrap round at 256; this relies on
    // kMaxElevation fitting in a byte.
    return uint8_t(std::min(sum + elevation, Tile::kMaxElevation));
}

} // namespace

Tile::Tile(const Position& position) : m_position(position) {}

// Takes back the count that decorations() added for this floor, so m_position.z has to be the same
// at both times.
Tile::~Tile()
{
    if (m_decorations && m_decorations->footprintEvent)
        m_decorations->footprintEvent->cancel();
    if (m_decorations)
        --s_decoratedTiles[size_t(m_position.z) & 15];
}

// Makes the block on first use and counts the tile as decorated on its floor. Methods that only
// read test m_decorations instead, so that asking a bare tile allocates nothing. The mask keeps
// the index within 0 to 15.
Tile::Decorations& Tile::decorations()
{
    if (!m_decorations) {
        m_decorations = std::make_unique<Decorations>();
        ++s_decoratedTiles[size_t(m_position.z) & 15];
    }
    return *m_decorations;
}

// Puts a thing on the square. A stackPos that is negative or 255 leaves the place to the stack
// priority, with -2 asking for the underside of its pile; other values are an index. Effects
// ignore stackPos.
void Tile::addThing(const ThingPtr& thing, int stackPos)
{
    if (!thing)
        return;

    // Top effects go to the front of the effect list and the others to the back. Effects neither
    // use up stack places nor touch the light and elevation caches.
    if (thing->isEffect()) {
        if (thing->isTopEffect())
            m_effects.insert(m_effects.begin(), thing);
        else
            m_effects.push_back(thing);
        noteFloorChange();
    } else {
        // An explicit index is cut to the stack's size: position 4 on a stack of two things
        // becomes index 2.
        const size_t index = stackPos < 0 || stackPos == 255 ? placeOf(thing->getStackPriority(), stackPos == -2)
                                                             : std::min(size_t(stackPos), m_things.size());
        // Index 10 of a full stack is the very place the full-tile rule empties: such a thing would
        // leave in the same step, so it never joins the stack and nothing announces it.
        if (index >= size_t(kMaxThings))
            return;

        // This list follows the order of arrival, which can differ from the order in the stack.
        if (thing->isCreature())
            m_creatures.push_back(std::static_pointer_cast<Creature>(thing));
        m_things.insert(m_things.begin() + std::ptrdiff_t(index), thing);
        m_lightDirty = true;
        m_elevationDirty = true;
        ++m_revision;
        noteFloorChange();

        // Inserting at index 3 of a full stack of ten pushes the last thing to index 10, and that
        // one is removed. The new thing sits below index 10 by now, so it is never the one to go.
        // The removal and its events come before the new thing's onAppear.
        if (m_things.size() > size_t(kMaxThings))
            removeThing(m_things[kMaxThings]);
    }

    // The position comes first, so that the thing already knows its square when onAppear runs.
    thing->setPosition(m_position);
    thing->onAppear();

    // A new thing can only turn the flag on, so the scan is skipped when it is set. removeThing
    // works it out afresh.
    if (!m_hasTooltip && anyItemWithTooltip())
        m_hasTooltip = true;
    if (thing->isTranslucent())
        updateLightBelow();
    if (tileThingEventsEnabled())
        callLuaField<void>("onAddThing", thing);
}

// Takes a thing out of the effect list or the stack and answers whether it was there. The Lua
// event is raised only for a thing that was found, while onDisappear runs in either case.
bool Tile::removeThing(const ThingPtr& thingRef)
{
    // Held here: the caller's pointer may be the stack's own entry, which the erase below frees.
    const ThingPtr thing = thingRef;
    if (!thing)
        return false;

    bool found = false;
    if (thing->isEffect()) {
        const auto it = std::find(m_effects.begin(), m_effects.end(), thing);
        if (it != m_effects.end()) {
            m_effects.erase(it);
            noteFloorChange();
            found = true;
        }
    } else {
        const auto it = std::find(m_things.begin(), m_things.end(), thing);
        if (it != m_things.end()) {
            if (thing->isCreature()) {
                // The creature list must lose its entry together with the stack, or isWalkable
                // would go on counting a creature that has left.
                const auto creature = std::find(m_creatures.begin(), m_creatures.end(), thing);
                if (creature != m_creatures.end())
                    m_creatures.erase(creature);
            }
            m_things.erase(it);
            m_lightDirty = true;
            m_elevationDirty = true;
            ++m_revision;
            noteFloorChange();
            found = true;
        }
    }

    thing->onDisappear();

    // The old value is kept so that the event below is raised only when the last item with a
    // tooltip goes, not at each later removal.
    const bool hadTooltip = m_hasTooltip;
    m_hasTooltip = anyItemWithTooltip();
    if (thing->isTranslucent())
        updateLightBelow();
    if (found && tileThingEventsEnabled())
        callLuaField<void>("onRemoveThing", thing);
    if (hadTooltip && !m_hasTooltip)
        callLuaField<void>("onTooltipDisappeared");
    return found;
}

// Empties the stack through removeThing, so that each thing gets its onDisappear and its event.
// Effects and walking creatures stay.
void Tile::clean()
{
    // Only what lay here when the cleaning began: an "onRemoveThing" handler may put things back,
    // and emptying the stack until it stays empty would then never end.
    const boost::container::small_vector<ThingPtr, kMaxThings> things(m_things.begin(), m_things.end());
    for (const ThingPtr& thing : things) {
        // A handler run for an earlier thing may already have taken this one away; without the
        // test its onDisappear would run a second time.
        if (hasThing(thing))
            removeThing(thing);
    }
    if (m_decorations && m_decorations->footprintEvent) {
        m_decorations->footprintEvent->cancel();
        m_decorations->footprintEvent.reset();
    }
    removeWidget();
}

// Finds the index for a priority by looking for the first entry that must come after it. Up to
// StackPriorityCreature, or with underPile, a thing goes behind its equals; above that it goes in
// front of them. With priorities 0, 2, 5, 5 in the stack and 5 above StackPriorityCreature, a new
// 5 gets index 2, or index 4 with underPile.
size_t Tile::placeOf(int priority, bool underPile) const
{
    const bool append = underPile || priority <= StackPriorityCreature;
    for (size_t i = 0; i < m_things.size(); ++i) {
        const int other = m_things[i]->getStackPriority();
        if (append ? other > priority : other >= priority)
            return i;
    }
    return m_things.size();
}

// Compares one entry with its two neighbours and moves it only if one of them is out of order.
// Between priorities 0 and 5, an entry changing from 3 to 4 stays; changing to 6 sends it past the
// 5. The index must lie within the stack.
void Tile::keepInStackOrder(size_t index)
{
    const int priority = m_things[index]->getStackPriority();
    const bool afterLower = index == 0 || m_things[index - 1]->getStackPriority() <= priority;
    const bool beforeHigher = index + 1 == m_things.size() || m_things[index + 1]->getStackPriority() >= priority;
    if (afterLower && beforeHigher)
        return;
    // Placed as if it had just come, without leaving: it neither disappears nor appears.
    ThingPtr thing = std::move(m_things[index]);
    // The emptied slot has to go before placeOf runs, because placeOf follows each pointer in the
    // stack.
    m_things.erase(m_things.begin() + std::ptrdiff_t(index));
    m_things.insert(m_things.begin() + std::ptrdiff_t(placeOf(priority, false)), std::move(thing));
}

// Brings the tile up to date after a thing it holds has changed in place. The thing is found by
// address, and one that is not in the stack, such as an effect, changes nothing.
void Tile::onThingChanged(const Thing& thing)
{
    const auto held = std::find_if(m_things.begin(), m_things.end(),
                                   [&thing](const ThingPtr& entry) { return entry.get() == &thing; });
    if (held == m_things.end())
        return;
    // A new type can have another stack priority: the stack stays in order.
    keepInStackOrder(size_t(held - m_things.begin()));
    m_lightDirty = true;
    m_elevationDirty = true;
    ++m_revision;
    noteFloorChange();
    const bool hadTooltip = m_hasTooltip;
    m_hasTooltip = anyItemWithTooltip();
    // The thing may have been see-through before, or be now; a square below that shows no light needs
    // no tile made for it.
    if (m_position.z == 7) {
        const TilePtr& below = g_map.getTile(m_position.translated(0, 0, 1));
        // A square below that is already marked is worked out again, since this thing may have
        // been the reason for the mark and no longer be see-through.
        if (thing.isTranslucent() || thing.hasLensHelp() || (below && below->hasLightBelow()))
            updateLightBelow();
    }
    g_map.notifyTileUpdate(m_position, false);
    if (hadTooltip && !m_hasTooltip)
        callLuaField<void>("onTooltipDisappeared");
}

// The map is told even when addThing turned the thing away.
void Tile::addThingAndNotify(const ThingPtr& thing, int stackPos)
{
    addThing(thing, stackPos);
    g_map.notifyTileUpdate(m_position, false);
}

bool Tile::removeThingAndNotify(const ThingPtr& thing)
{
    // The answer is kept until the map has been told, which happens whether or not the thing was
    // found.
    const bool found = removeThing(thing);
    g_map.notifyTileUpdate(m_position, false);
    return found;
}

void Tile::cleanAndNotify()
{
    clean();
    g_map.notifyTileUpdate(m_position, false);
}

// Walking creatures are kept beside the stack: they take no stack index, and neither the revision
// nor the light and elevation caches change.
void Tile::addWalkingCreature(const CreaturePtr& creature)
{
    m_walkingCreatures.push_back(creature);
    noteFloorChange();
}

void Tile::removeWalkingCreature(const CreaturePtr& creature)
{
    // Takes out one entry per call, so a creature added twice has to be removed twice.
    const auto it = std::find(m_walkingCreatures.begin(), m_walkingCreatures.end(), creature);
    if (it != m_walkingCreatures.end()) {
        m_walkingCreatures.erase(it);
        noteFloorChange();
    }
}

// An index outside the stack, negative ones included, gives an empty pointer. Effects and walking
// creatures cannot be reached this way.
ThingPtr Tile::getThing(int stackPos) const
{
    if (stackPos < 0 || size_t(stackPos) >= m_things.size())
        return nullptr;
    return m_things[size_t(stackPos)];
}

// Returns -1 for a thing that is not in the stack, which includes effects.
int Tile::getThingStackPos(const ThingPtr& thing) const
{
    const auto it = std::find(m_things.begin(), m_things.end(), thing);
    return it == m_things.end() ? -1 : int(it - m_things.begin());
}

bool Tile::hasThing(const ThingPtr& thing) const
{
    return std::find(m_things.begin(), m_things.end(), thing) != m_things.end();
}

ItemVector Tile::getItems() const
{
    ItemVector items;
    for (const ThingPtr& thing : m_things) {
        if (thing->isItem())
            items.push_back(std::static_pointer_cast<Item>(thing));
    }
    return items;
}

// Looks at the first entry only and wants it to be both ground and an item; ground lying higher up
// does not count.
ItemPtr Tile::getGround() const
{
    if (m_things.empty())
        return nullptr;
    const ThingPtr& first = m_things.front();
    if (first->isGround() && first->isItem())
        return std::static_pointer_cast<Item>(first);
    return nullptr;
}

uint16_t Tile::getGroundSpeed() const
{
    const ItemPtr ground = getGround();
    // A square without ground answers a speed of 100.
    return ground ? ground->rawGetThingType()->getGroundSpeed() : 100;
}

// The first plain thing that is no creature, counted from the ground up. If there is none, the
// last entry is taken, which may be a creature.
ThingPtr Tile::getTopThing() const
{
    if (m_things.empty())
        return nullptr;
    for (const ThingPtr& thing : m_things) {
        if (isPlain(*thing) && !thing->isCreature())
            return thing;
    }
    return m_things.back();
}

// Unlike getTopThing, this may answer a creature. Things marked to be ignored by look are passed
// over, and the fallback is the lowest entry.
ThingPtr Tile::getTopLookThing() const
{
    if (m_things.empty())
        return nullptr;
    for (const ThingPtr& thing : m_things) {
        if (isPlain(*thing) && !thing->isIgnoreLook())
            return thing;
    }
    return m_things.front();
}

// Works through three choices: the first thing that is force-use, or plain and neither creature
// nor splash; then anything above ground and borders that is neither creature nor splash; then the
// lowest entry.
ThingPtr Tile::getTopUseThing() const
{
    if (m_things.empty())
        return nullptr;
    for (const ThingPtr& thing : m_things) {
        if (thing->isForceUse() || (isPlain(*thing) && !thing->isCreature() && !thing->isSplash()))
            return thing;
    }
    for (const ThingPtr& thing : m_things) {
        if (!thing->isGround() && !thing->isGroundBorder() && !thing->isCreature() && !thing->isSplash())
            return thing;
    }
    return m_things.front();
}

// Creatures come first, then a force-use thing, then the first plain thing, then anything but
// ground and top items, and at last the lowest entry.
ThingPtr Tile::getTopMultiUseThing() const
{
    if (m_things.empty())
        return nullptr;
    if (CreaturePtr creature = getTopCreature(false))
        return creature;
    for (const ThingPtr& thing : m_things) {
        if (thing->isForceUse())
            return thing;
    }
    for (size_t i = 0; i < m_things.size(); ++i) {
        const ThingPtr& thing = m_things[i];
        if (isPlain(*thing)) {
            // A splash is no target of its own, so the entry just below it is returned: a splash
            // at index 2 gives index 1.
            if (i > 0 && thing->isSplash())
                return m_things[i - 1];
            return thing;
        }
    }
    for (const ThingPtr& thing : m_things) {
        if (!thing->isGround() && !thing->isOnTop())
            return thing;
    }
    return m_things.front();
}

// Prefers the first plain thing that is no creature, then a creature, then the lowest entry.
ThingPtr Tile::getTopMoveThing() const
{
    if (m_things.empty())
        return nullptr;
    for (size_t i = 0; i < m_things.size(); ++i) {
        const ThingPtr& thing = m_things[i];
        if (isPlain(*thing) && !thing->isCreature()) {
            // If the thing cannot be moved, the entry below it answers instead, whatever that is:
            // an immovable thing at index 1 gives index 0.
            if (i > 0 && thing->isNotMoveable())
                return m_things[i - 1];
            return thing;
        }
    }
    for (const ThingPtr& thing : m_things) {
        if (thing->isCreature())
            return thing;
    }
    return m_things.front();
}

// Another creature in the stack wins over the local player, who is returned only when standing
// there alone. With checkAround, an empty square may also answer a creature that is walking on it
// or has just stepped off.
CreaturePtr Tile::getTopCreature(bool checkAround) const
{
    CreaturePtr found;
    CreaturePtr localPlayer;
    for (const ThingPtr& thing : m_things) {
        if (!thing->isCreature())
            continue;
        if (thing->isLocalPlayer()) {
            localPlayer = std::static_pointer_cast<Creature>(thing);
            continue;
        }
        found = std::static_pointer_cast<Creature>(thing);
        break;
    }

    CreaturePtr candidate;
    if (!found && !localPlayer && checkAround) {
        if (!m_walkingCreatures.empty()) {
            // The creature added last is taken.
            candidate = m_walkingCreatures.back();
        } else {
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    if (dx == 0 && dy == 0)
                        continue;
                    const TilePtr& neighbour = g_map.getTile(m_position.translated(dx, dy));
                    if (!neighbour)
                        continue;
                    for (const CreaturePtr& creature : neighbour->getCreatures()) {
                        // Looks for a creature on one of the eight squares around whose current
                        // step began here and is less than three quarters done. If several fit,
                        // the last one found is returned.
                        if (creature->isWalking() && creature->getLastStepFromPosition() == m_position &&
                            creature->getStepProgress() < 0.75f)
                            candidate = creature;
                    }
                }
            }
        }
    }
    if (found)
        return found;
    if (localPlayer)
        return localPlayer;
    return candidate;
}

// A square without ground cannot be walked on, even when it is empty.
bool Tile::isWalkable(bool ignoreCreatures) const
{
    if (!getGround())
        return false;
    for (const ThingPtr& thing : m_things) {
        if (thing->isNotWalkable())
            return false;
    }
    if (!ignoreCreatures) {
        for (const CreaturePtr& creature : m_creatures) {
            // A creature blocks unless it is passable, of the non-blocking type, or invisible. An
            // invisible player still blocks.
            if (!creature->isPassable() && creature->getType() != Creature::kTypeNonBlocking &&
                (!creature->isInvisible() || creature->isPlayer()))
                return false;
        }
    }
    return true;
}

bool Tile::anyItemWithTooltip() const
{
    return std::any_of(m_things.begin(), m_things.end(), [](const ThingPtr& thing) {
        return thing->isItem() && static_cast<const Item&>(*thing).getTooltipClientId() != 0;
    });
}

// Runs one yes-or-no method of Thing over the stack, ending at the first yes. An empty stack
// answers false, which makes isPathable and isLookPossible true.
bool Tile::anyThing(bool (Thing::*test)() const) const
{
    return std::any_of(m_things.begin(), m_things.end(), [test](const ThingPtr& thing) { return ((*thing).*test)(); });
}

bool Tile::isPathable() const
{
    return !anyThing(&Thing::isNotPathable);
}

bool Tile::isLookPossible() const
{
    return !anyThing(&Thing::blockProjectile);
}

// Works out two answers from the first entry alone: fully opaque needs a full-ground type, while
// full ground also needs that entry to be a ground item.
void Tile::refreshGroundKind() const
{
    m_fullGround = false;
    m_fullyOpaque = false;
    if (!m_things.empty()) {
        const Thing& first = *m_things.front();
        const ThingType& type = *first.rawGetThingType();
        m_fullyOpaque = type.isFullGround();
        m_fullGround = m_fullyOpaque && type.isGround() && first.isItem();
    }
    // The stack revision and the type generation are stored with the answers, because either a
    // changed stack or reloaded types can make them stale.
    m_groundKindRevision = m_revision;
    m_groundKindTypes = thingTypesGeneration();
    m_groundKindKnown = true;
}

uint32_t Tile::thingTypesGeneration()
{
    return g_things.getGeneration();
}

bool Tile::isClickable() const
{
    return std::any_of(m_things.begin(), m_things.end(),
                       [](const ThingPtr& thing) { return thing->isGround() || thing->isOnBottom(); });
}

bool Tile::isErasable() const
{
    return m_walkingCreatures.empty() && m_effects.empty() && m_things.empty() && m_minimapColor == 0;
}

// A walking creature makes this false whatever its size; an empty stack without one gives true.
bool Tile::isSingleSized() const
{
    if (!m_walkingCreatures.empty())
        return false;
    return std::all_of(m_things.begin(), m_things.end(), [](const ThingPtr& thing) {
        const ThingType& type = *thing->rawGetThingType();
        return type.getWidth() == 1 && type.getHeight() == 1;
    });
}

bool Tile::hasCreature() const
{
    return anyThing(&Thing::isCreature);
}

// Looks at the type alone, so a passable or invisible creature counts here although isWalkable
// would let one past.
bool Tile::hasBlockingCreature() const
{
    return std::any_of(m_creatures.begin(), m_creatures.end(),
                       [](const CreaturePtr& creature) { return creature->getType() != Creature::kTypeNonBlocking; });
}

void Tile::refreshLight()
{
    m_hasLightCached = anyThing(&Thing::hasLight);
    m_lightDirty = false;
}

// Counts the things that have an elevation and does not add up their heights: two things of height
// 8 meet a count of 2 but not of 3.
bool Tile::hasElevation(int count) const
{
    int elevated = 0;
    for (const ThingPtr& thing : m_things) {
        if (thing->getElevation() > 0)
            ++elevated;
    }
    return elevated >= count;
}

bool Tile::needsHookEast() const
{
    return anyThing(&Thing::isHookEast);
}

bool Tile::needsHookSouth() const
{
    return anyThing(&Thing::isHookSouth);
}

// Judges by the lowest entry only. Ground blocks the view; a bottom item does so if it also stops
// projectiles, or in any case with anyBottom. An entry marked as don't-hide never blocks.
bool Tile::blocksFloorView(bool anyBottom) const
{
    if (m_things.empty())
        return false;
    const Thing& first = *m_things.front();
    if (first.isDontHide())
        return false;
    if (first.isGround())
        return true;
    return first.isOnBottom() && (anyBottom || first.blockProjectile());
}

// A distance of 0 or less sets no limit. Otherwise a square further away than that fails before
// the line of sight is tested, and without a local player the answer is false.
bool Tile::canShoot(int distance) const
{
    const CreaturePtr player = world::localPlayer();
    if (!player)
        return false;
    const Position from = player->getPrewalkingPosition(false);
    if (distance > 0 && distance < m_position.distanceTo(from))
        return false;
    return g_map.isSightClear(from, m_position);
}

// Measures how far corpses lying on top reach beyond this square. It goes down from the top and
// stops at the first creature or thing that is not plain; a corpse of 2 by 2 squares gives an
// extent of 1 by 1.
Size Tile::getCoverExtent() const
{
    int width = 0, height = 0;
    for (size_t i = m_things.size(); i-- > 0;) {
        const Thing& thing = *m_things[i];
        if (!isPlain(thing) || thing.isCreature())
            break;
        if (thing.isLyingCorpse()) {
            width = std::max(width, thing.getWidth() - 1);
            height = std::max(height, thing.getHeight() - 1);
        }
    }
    return {width, height};
}

// Adds one to the cover count of each existing square up and to the left within the extent; an
// extent of 1 by 1 reaches three squares. The tile's own count starts again at 0, so a call on a
// covered square after this one wipes what was added to it.
void Tile::markNeighborsCovered(int extraWidth, int extraHeight)
{
    m_coverCount = 0;
    for (int dx = 0; dx <= extraWidth; ++dx) {
        for (int dy = 0; dy <= extraHeight; ++dy) {
            if (dx == 0 && dy == 0)
                continue;
            if (const TilePtr& covered = g_map.getTile(m_position.translated(-dx, -dy)))
                covered->setCoverCount(covered->getCoverCount() + 1);
        }
    }
}

// A colour set on the tile wins. Otherwise the last non-zero colour below the first plain thing is
// used: ground 24, border 0 and bottom item 86 give 86. With no colour at all the answer is 255.
uint8_t Tile::getMinimapColorByte() const
{
    if (m_minimapColor != 0)
        return m_minimapColor;
    uint8_t color = 255;
    for (const ThingPtr& thing : m_things) {
        if (isPlain(*thing))
            break;
        const uint8_t own = uint8_t(thing->rawGetThingType()->getMinimapColor() & 0xFF);
        if (own != 0)
            color = own;
    }
    return color;
}

// Computes two heights in two passes, the first going up through ground, borders and bottom items,
// the second coming down from the top. With ground of 0, a bottom item of 8 and a plain item of
// 16, the ground height is 8 and the top height 24, if the cap allows it.
void Tile::refreshElevationCache()
{
    int elevation = 0;
    bool single = true;
    size_t i = 0;
    for (; i < m_things.size(); ++i) {
        const Thing& thing = *m_things[i];
        const bool groundOrBorder = thing.isGround() || thing.isGroundBorder();
        if (!groundOrBorder && !thing.isOnBottom())
            break;
        if (groundOrBorder) {
            const ThingType& type = *thing.rawGetThingType();
            // One ground or border that is larger than a square or drawn with an offset is enough
            // to clear this. Bottom items have no say in it.
            single = single && type.getWidth() == 1 && type.getHeight() == 1 && thing.getDisplacementX() == 0 &&
                     thing.getDisplacementY() == 0;
        }
        elevation = addElevation(elevation, thing.getElevation());
    }
    m_groundElevation = uint8_t(elevation);
    m_singleSizedGround = single;
    // Stops at a creature or at anything not plain. Since the first pass took only things that are
    // not plain, nothing is added twice.
    for (size_t j = m_things.size(); j-- > 0;) {
        const Thing& thing = *m_things[j];
        if (!isPlain(thing) || thing.isCreature())
            break;
        elevation = addElevation(elevation, thing.getElevation());
    }
    m_topElevation = uint8_t(elevation);
    m_elevationDirty = false;
}

void Tile::setText(const std::string& text, const Color& color)
{
    StaticText::setLabel(decorations().text, text, color);
}

std::string Tile::getText() const
{
    return m_decorations ? StaticText::labelText(m_decorations->text) : std::string();
}

const StaticTextPtr& Tile::getTextLabel() const
{
    // A static empty pointer, since the function returns a reference and a bare tile has no member
    // to refer to.
    static const StaticTextPtr none;
    return m_decorations ? m_decorations->text : none;
}

const StaticTextPtr& Tile::getTimerText() const
{
    static const StaticTextPtr none;
    return m_decorations ? m_decorations->timerText : none;
}

// Starts a countdown, or with 0 or less removes it. A value above the limit is refused with a
// warning and leaves a running timer as it was.
void Tile::setTimer(int ms, const Color& color)
{
    if (ms > kMaxTimerMs) {
        g_logger.warning("Max tile timer value is 60000 (60s)!");
        return;
    }
    if (ms > 0) {
        Decorations& own = decorations();
        own.timerEnd = g_clock.millis() + ms;
        if (!own.timerText)
            own.timerText = std::make_shared<StaticText>();
        own.timerText->setColor(color);
    } else if (m_decorations) {
        m_decorations->timerEnd = 0;
        m_decorations->timerText.reset();
    }
}

int Tile::getTimer() const
{
    if (!m_decorations || !m_decorations->timerText)
        return 0;
    // Subtracting as unsigned 32-bit numbers keeps the result right when the clock's low 32 bits
    // wrap: an end of 5 and a time of 4294967290 leave 11 ms. An end already past comes out
    // negative and is raised to 0.
    return std::max(0, int32_t(uint32_t(m_decorations->timerEnd) - uint32_t(g_clock.millis())));
}

// Shows a footprint for kFootprintMs. An earlier footprint's event is cancelled first, or it would
// wipe the new footprint too soon.
void Tile::addFootprint(uint32_t id, Qvc::Direction direction)
{
    Decorations& own = decorations();
    if (own.footprintEvent) {
        own.footprintEvent->cancel();
        own.footprintEvent.reset();
    }
    own.footprintId = id;
    own.footprintDirection = direction;
    own.footprintTimer.restart();
    noteFloorChange();
    // The event holds the tile itself, so the tile and its decorations still exist when the
    // callback uses them.
    auto self = selfAs<Tile>();
    own.footprintEvent = g_dispatcher.scheduleEvent(
        [self] {
            self->m_decorations->footprintId = 0;
            self->m_decorations->footprintEvent.reset();
            self->noteFloorChange();
        },
        kFootprintMs);
}

void Tile::removeFootprint()
{
    if (!m_decorations)
        return;
    m_decorations->footprintId = 0;
    m_decorations->footprintEvent.reset();
    noteFloorChange();
}

const Timer& Tile::getFootprintTimer() const
{
    // A square that never had a footprint answers with a timer started when first asked.
    static const Timer none;
    return m_decorations ? m_decorations->footprintTimer : none;
}

void Tile::setWidget(const UIWidgetPtr& widget)
{
    // Clearing the widget of a bare tile must not create the block; the same test guards setFill.
    if (widget || m_decorations)
        decorations().widget = widget;
}

const UIWidgetPtr& Tile::getWidget() const
{
    static const UIWidgetPtr none;
    return m_decorations ? m_decorations->widget : none;
}

void Tile::removeWidget()
{
    if (!m_decorations || !m_decorations->widget)
        return;
    m_decorations->widget->destroy();
    m_decorations->widget.reset();
}

void Tile::setFill(const Color& color)
{
    if (color != Color::alpha || m_decorations)
        decorations().fill = color;
}

void Tile::resetFill()
{
    if (m_decorations)
        m_decorations->fill = Color::alpha;
}

// Works only from floor 7 to floor 8, where the tile is made if need be. The flag is worked out
// from the whole stack, so taking away one see-through thing leaves the light on while another
// remains.
void Tile::updateLightBelow()
{
    if (m_position.z != 7)
        return;
    const TilePtr& below = g_map.getOrCreateTile(m_position.translated(0, 0, 1));
    if (!below)
        return;
    below->setLightBelow(std::any_of(m_things.begin(), m_things.end(), [](const ThingPtr& thing) {
        return thing->isTranslucent() || thing->hasLensHelp();
    }));
}
