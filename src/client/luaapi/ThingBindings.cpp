/*
 * Exposes the things that stand on the map, and the tiles that hold them, to scripts. `Thing` is
 * the root: items, static texts and animated texts name it as their base and so share its methods,
 * while `Tile` stands alone with its own set. Most entries bind a method directly; tile changes go
 * through variants that also notify, and calls that need a real object are wrapped to catch nil.
 */
#include "client/luaapi/ClientLuaApiSegments.h"

#include "client/game/Container.h"
#include "client/luaapi/GameLuaValues.h"
#include "client/world/AnimatedText.h"
#include "client/world/Creature.h"
#include "client/world/Item.h"
#include "client/world/StaticText.h"
#include "client/world/Thing.h"
#include "client/world/Tile.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/ui/UIWidget.h"

namespace luaapi {

// No `create` is bound, so scripts get hold of a thing through a derived class or from a call that
// returns one. The methods placed here are the ones that make sense for every kind of thing.
void registerThingClass(LuaInterface& lua)
{
    // Registered without a base of its own, which makes it the top of the family used by the
    // classes below.
    lua.registerClass<Thing>();
    lua.bindClassMemberFunction<Thing>("setId", &Thing::setId);
    // The position is read from a table whose missing keys count as 0; `getPosition` is the way
    // back.
    lua.bindClassMemberFunction<Thing>("setPosition", &Thing::setPosition);
    lua.bindClassMemberFunction<Thing>("getId", &Thing::getId);
    lua.bindClassMemberFunction<Thing>("getPosition", &Thing::getPosition);
    lua.bindClassMemberFunction<Thing>("getStackPriority", &Thing::getStackPriority);
    lua.bindClassMemberFunction<Thing>("getStackPos", &Thing::getStackPos);
    lua.bindClassMemberFunction<Thing>("getAnimationPhases", &Thing::getAnimationPhases);
    lua.bindClassMemberFunction<Thing>("getTile", &Thing::getTile);
    // The type tests let a script find out what it holds before using a narrower method. A thing
    // fetched from a tile may be an item or a creature, and `getCount`, for instance, is bound on
    // `Item` and not here, so `isItem` should be asked first.
    lua.bindClassMemberFunction<Thing>("isItem", &Thing::isItem);
    lua.bindClassMemberFunction<Thing>("isMonster", &Thing::isMonster);
    lua.bindClassMemberFunction<Thing>("isNpc", &Thing::isNpc);
    lua.bindClassMemberFunction<Thing>("isCreature", &Thing::isCreature);
    lua.bindClassMemberFunction<Thing>("isEffect", &Thing::isEffect);
    lua.bindClassMemberFunction<Thing>("isMissile", &Thing::isMissile);
    lua.bindClassMemberFunction<Thing>("isPlayer", &Thing::isPlayer);
    lua.bindClassMemberFunction<Thing>("isLocalPlayer", &Thing::isLocalPlayer);
    lua.bindClassMemberFunction<Thing>("isAnimatedText", &Thing::isAnimatedText);
    lua.bindClassMemberFunction<Thing>("isStaticText", &Thing::isStaticText);
    // From here on the tests ask about properties of the thing, not about its class: several can
    // hold for the same object, so they are not alternatives to pick one from.
    lua.bindClassMemberFunction<Thing>("isGround", &Thing::isGround);
    lua.bindClassMemberFunction<Thing>("isGroundBorder", &Thing::isGroundBorder);
    lua.bindClassMemberFunction<Thing>("isOnBottom", &Thing::isOnBottom);
    lua.bindClassMemberFunction<Thing>("isOnTop", &Thing::isOnTop);
    lua.bindClassMemberFunction<Thing>("isContainer", &Thing::isContainer);
    lua.bindClassMemberFunction<Thing>("isForceUse", &Thing::isForceUse);
    lua.bindClassMemberFunction<Thing>("isMultiUse", &Thing::isMultiUse);
    lua.bindClassMemberFunction<Thing>("isRotateable", &Thing::isRotateable);
    lua.bindClassMemberFunction<Thing>("isNotMoveable", &Thing::isNotMoveable);
    lua.bindClassMemberFunction<Thing>("isPickupable", &Thing::isPickupable);
    lua.bindClassMemberFunction<Thing>("isIgnoreLook", &Thing::isIgnoreLook);
    lua.bindClassMemberFunction<Thing>("isStackable", &Thing::isStackable);
    lua.bindClassMemberFunction<Thing>("isHookSouth", &Thing::isHookSouth);
    lua.bindClassMemberFunction<Thing>("isTranslucent", &Thing::isTranslucent);
    lua.bindClassMemberFunction<Thing>("isFullGround", &Thing::isFullGround);
    lua.bindClassMemberFunction<Thing>("isMarketable", &Thing::isMarketable);
    // Meant to follow `isMarketable`, which tells a script whether there is market data worth
    // asking for.
    lua.bindClassMemberFunction<Thing>("getMarketData", &Thing::getMarketData);
    lua.bindClassMemberFunction<Thing>("isUsable", &Thing::isUsable);
    lua.bindClassMemberFunction<Thing>("isWrapable", &Thing::isWrapable);
    lua.bindClassMemberFunction<Thing>("isUnwrapable", &Thing::isUnwrapable);
    lua.bindClassMemberFunction<Thing>("isTopEffect", &Thing::isTopEffect);
    lua.bindClassMemberFunction<Thing>("isLyingCorpse", &Thing::isLyingCorpse);
    // Hands a container object to the script, which is why Container.h is included here.
    lua.bindClassMemberFunction<Thing>("getParentContainer", &Thing::getParentContainer);
    lua.bindClassMemberFunction<Thing>("getWidth", &Thing::getWidth);
    lua.bindClassMemberFunction<Thing>("getHeight", &Thing::getHeight);
    lua.bindClassMemberFunction<Thing>("setMarked", &Thing::setMarked);
    lua.bindClassMemberFunction<Thing>("isMarked", &Thing::isMarked);
    // `hide` and `show` take no state, while `setHidden` suits a script that already has it in a
    // variable.
    lua.bindClassMemberFunction<Thing>("hide", &Thing::hide);
    lua.bindClassMemberFunction<Thing>("show", &Thing::show);
    lua.bindClassMemberFunction<Thing>("setHidden", &Thing::setHidden);
    lua.bindClassMemberFunction<Thing>("isHidden", &Thing::isHidden);
}

// Adds what is particular to items on top of the `Thing` methods, and repeats a few of those under
// the item class.
void registerItemClass(LuaInterface& lua)
{
    lua.registerClass<Item, Thing>();
    // Bound straight to the class's own factory, so the script's arguments are the factory's
    // parameters. Static texts differ: their `create` is a lambda without arguments.
    lua.bindClassStaticFunction<Item>("create", &Item::create);
    // Contents can be reached as a whole or one at a time. Adding has two forms, and the indexed
    // one lets the script name the place.
    lua.bindClassMemberFunction<Item>("getContainerItems", &Item::getContainerItems);
    lua.bindClassMemberFunction<Item>("getContainerItem", &Item::getContainerItem);
    lua.bindClassMemberFunction<Item>("addContainerItem", &Item::addContainerItem);
    lua.bindClassMemberFunction<Item>("addContainerItemIndexed", &Item::addContainerItemIndexed);
    lua.bindClassMemberFunction<Item>("removeContainerItem", &Item::removeContainerItem);
    lua.bindClassMemberFunction<Item>("clearContainerItems", &Item::clearContainerItems);
    lua.bindClassMemberFunction<Item>("setCount", &Item::setCount);
    // Count and sub type are read through separate methods, with `getCountOrSubType` for scripts
    // that do not want to decide between them. Just the count has a setter bound here.
    lua.bindClassMemberFunction<Item>("getCount", &Item::getCount);
    lua.bindClassMemberFunction<Item>("getSubType", &Item::getSubType);
    lua.bindClassMemberFunction<Item>("getCountOrSubType", &Item::getCountOrSubType);
    // Bound again under `Item` although the base already offers it; both entries run the same
    // `Thing` method, so a change there shows up under either class. The same goes for
    // `isStackable`, `isMarketable` and `getMarketData` below.
    lua.bindClassMemberFunction<Item>("getId", &Thing::getId);
    lua.bindClassMemberFunction<Item>("getServerId", &Item::getServerId);
    lua.bindClassMemberFunction<Item>("getName", &Item::getName);
    lua.bindClassMemberFunction<Item>("isStackable", &Thing::isStackable);
    lua.bindClassMemberFunction<Item>("isMarketable", &Thing::isMarketable);
    // A `Thing` method bound for items alone, as is `getClothSlot`: a script holding some other
    // kind of thing does not find these names.
    lua.bindClassMemberFunction<Item>("isFluidContainer", &Thing::isFluidContainer);
    lua.bindClassMemberFunction<Item>("getMarketData", &Thing::getMarketData);
    lua.bindClassMemberFunction<Item>("getClothSlot", &Thing::getClothSlot);
    lua.bindClassMemberFunction<Item>("getTooltipClientId", &Item::getTooltipClientId);
    lua.bindClassMemberFunction<Item>("getTooltipName", &Item::getTooltipName);
    lua.bindClassMemberFunction<Item>("getTooltipText", &Item::getTooltipText);
    // A single setter stands against three getters, which read the client id, name and text one by
    // one.
    lua.bindClassMemberFunction<Item>("setTooltip", &Item::setTooltip);
    lua.bindClassMemberFunction<Item>("getIndicator", &Item::getIndicator);
    lua.bindClassMemberFunction<Item>("setIndicator", &Item::setIndicator);
    lua.bindClassMemberFunction<Item>("getEnchantSlots", &Item::getEnchantSlots);
    lua.bindClassMemberFunction<Item>("setEnchantSlots", &Item::setEnchantSlots);
    lua.bindClassMemberFunction<Item>("setShader", &Item::setShader);
    lua.bindClassMemberFunction<Item>("getShader", &Item::getShader);
    lua.bindClassMemberFunction<Item>("setDescription", &Item::setDescription);
    lua.bindClassMemberFunction<Item>("getDescription", &Item::getDescription);
    lua.bindClassMemberFunction<Item>("isValid", &Item::isValid);
}

// Floating texts that scripts may build themselves, hence the `create` that the animated kind
// lacks.
void registerStaticText(LuaInterface& lua)
{
    lua.registerClass<StaticText, Thing>();
    // The object starts from its default constructor, so it carries no message until the script
    // calls `setText` or `addMessage`. The shared pointer is what keeps it alive between the
    // script and the map.
    lua.bindClassStaticFunction<StaticText>("create", [] { return std::make_shared<StaticText>(); });
    lua.bindClassMemberFunction<StaticText>("addMessage", &StaticText::addMessage);
    lua.bindClassMemberFunction<StaticText>("setText", &StaticText::setText);
    lua.bindClassMemberFunction<StaticText>("setFont", &StaticText::setFont);
    lua.bindClassMemberFunction<StaticText>("setColor", &StaticText::setColor);
    lua.bindClassMemberFunction<StaticText>("getColor", &StaticText::getColor);
}

// No `create` is bound, so scripts can work with an animated text they are given but cannot make
// one through this class.
void registerAnimatedText(LuaInterface& lua)
{
    lua.registerClass<AnimatedText, Thing>();
    lua.bindClassMemberFunction<AnimatedText>("getItem", &AnimatedText::getItem);
    lua.bindClassMemberFunction<AnimatedText>("setItem", &AnimatedText::setItem);
}

// A tile is not a `Thing`: tests such as `isItem` do not exist on it, and `getPosition` and
// `isFullGround` are bound again from the tile's own methods. There is no `create` either; scripts
// obtain tiles from the map, for example with `g_map.getTile` or `g_map.createTile`.
void registerTile(LuaInterface& lua)
{
    lua.registerClass<Tile>();
    // The script name hides a difference: `clean`, `addThing` and `removeThing` run the
    // `AndNotify` methods. Keep those targets when reworking the bindings, so that changes made by
    // scripts are announced.
    lua.bindClassMemberFunction<Tile>("clean", &Tile::cleanAndNotify);
    // A script that hands a tile nil in place of a thing made a mistake it must hear of.
    lua.bindClassMemberFunction<Tile>("addThing", luabinder::objectsRequired(&Tile::addThingAndNotify));
    lua.bindClassMemberFunction<Tile>("getThing", &Tile::getThing);
    // Three lists of differing width: everything on the tile, its items, or, through
    // `getCreatures`, its creatures.
    lua.bindClassMemberFunction<Tile>("getThings", &Tile::getThings);
    lua.bindClassMemberFunction<Tile>("getItems", &Tile::getItems);
    lua.bindClassMemberFunction<Tile>("getThingStackPos", &Tile::getThingStackPos);
    lua.bindClassMemberFunction<Tile>("getThingCount", &Tile::getThingCount);
    // The `getTop` family answers one question per action. Looking, using, moving and multi-use
    // each have their own method, and these may pick different things from the same stack, so a
    // script should call the one that matches what it is about to do.
    lua.bindClassMemberFunction<Tile>("getTopThing", &Tile::getTopThing);
    // Nil is caught here for the same reason as in `addThing`.
    lua.bindClassMemberFunction<Tile>("removeThing", luabinder::objectsRequired(&Tile::removeThingAndNotify));
    lua.bindClassMemberFunction<Tile>("getTopLookThing", &Tile::getTopLookThing);
    lua.bindClassMemberFunction<Tile>("getTopUseThing", &Tile::getTopUseThing);
    lua.bindClassMemberFunction<Tile>("getTopCreature", &Tile::getTopCreature);
    lua.bindClassMemberFunction<Tile>("getTopMoveThing", &Tile::getTopMoveThing);
    lua.bindClassMemberFunction<Tile>("getTopMultiUseThing", &Tile::getTopMultiUseThing);
    lua.bindClassMemberFunction<Tile>("getPosition", &Tile::getPosition);
    lua.bindClassMemberFunction<Tile>("getDrawElevation", &Tile::getDrawElevation);
    lua.bindClassMemberFunction<Tile>("getCreatures", &Tile::getCreatures);
    lua.bindClassMemberFunction<Tile>("getGround", &Tile::getGround);
    lua.bindClassMemberFunction<Tile>("isWalkable", &Tile::isWalkable);
    lua.bindClassMemberFunction<Tile>("isFullGround", &Tile::isFullGround);
    lua.bindClassMemberFunction<Tile>("isFullyOpaque", &Tile::isFullyOpaque);
    lua.bindClassMemberFunction<Tile>("isLookPossible", &Tile::isLookPossible);
    lua.bindClassMemberFunction<Tile>("hasCreature", &Tile::hasCreature);
    lua.bindClassMemberFunction<Tile>("isEmpty", &Tile::isEmpty);
    lua.bindClassMemberFunction<Tile>("isClickable", &Tile::isClickable);
    lua.bindClassMemberFunction<Tile>("isPathable", &Tile::isPathable);
    lua.bindClassMemberFunction<Tile>("canShoot", &Tile::canShoot);
    lua.bindClassMemberFunction<Tile>("setText", &Tile::setText);
    lua.bindClassMemberFunction<Tile>("getText", &Tile::getText);
    lua.bindClassMemberFunction<Tile>("setTimer", &Tile::setTimer);
    lua.bindClassMemberFunction<Tile>("getTimer", &Tile::getTimer);
    // `resetFill` is the way to undo this, so scripts need no special colour that means none.
    lua.bindClassMemberFunction<Tile>("setFill", &Tile::setFill);
    lua.bindClassMemberFunction<Tile>("resetFill", &Tile::resetFill);
    lua.bindClassMemberFunction<Tile>("getFill", &Tile::getFill);
    // The widget is an ordinary `UIWidget`, the reason this code includes the UI header.
    // `removeWidget` detaches it without the script having to pass nil.
    lua.bindClassMemberFunction<Tile>("setWidget", &Tile::setWidget);
    lua.bindClassMemberFunction<Tile>("getWidget", &Tile::getWidget);
    lua.bindClassMemberFunction<Tile>("removeWidget", &Tile::removeWidget);
    lua.bindClassMemberFunction<Tile>("overwriteMinimapColor", &Tile::overwriteMinimapColor);
    lua.bindClassMemberFunction<Tile>("getMinimapColorByte", &Tile::getMinimapColorByte);
    lua.bindClassMemberFunction<Tile>("hasTooltip", &Tile::hasTooltip);
    // Footprints are added and removed in pairs of calls; no getter is bound, so a script has to
    // know which ones it placed.
    lua.bindClassMemberFunction<Tile>("addFootprint", &Tile::addFootprint);
    lua.bindClassMemberFunction<Tile>("removeFootprint", &Tile::removeFootprint);
    lua.bindClassMemberFunction<Tile>("hasElevation", &Tile::hasElevation);
}

} // namespace luaapi
