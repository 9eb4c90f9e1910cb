/*
 * Makes the game's own widgets usable from Lua, split over three functions that fill the
 * interpreter they are given. Every block follows one order: `registerGameWidgetClass` sets up the
 * class with its `UIWidget` base and `create`, and then the methods are attached by name. The
 * quoted string is what scripts call and the member pointer is what runs, so a C++ method can be
 * renamed freely while a changed string breaks the scripts that use it. Conversions for outfits
 * and positions come from GameLuaValues.h.
 */
#include "client/luaapi/ClientLuaApiSegments.h"

#include "client/luaapi/GameLuaValues.h"
#include "client/luaapi/GameWidgetClass.h"
#include "client/views/UICreature.h"
#include "client/views/UIEffect.h"
#include "client/views/UIGraph.h"
#include "client/views/UIItem.h"
#include "client/views/UIMissile.h"
#include "client/views/UIProgressRect.h"
#include "client/views/UISprite.h"
#include "client/views/UITile.h"
#include "client/world/Creature.h"
#include "client/world/Effect.h"
#include "client/world/Item.h"
#include "client/world/Missile.h"
#include "client/world/Tile.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"

namespace luaapi {

// Registers four widget classes in a row. The blocks do not depend on one another, but within a
// block the class comes before its methods.
void registerThingWidgets(LuaInterface& lua)
{
    registerGameWidgetClass<UIItem>(lua);
    lua.bindClassMemberFunction<UIItem>("setItemId", &UIItem::setItemId);
    lua.bindClassMemberFunction<UIItem>("setItemCount", &UIItem::setItemCount);
    // Both script names run the same method, so count and sub type are not set separately: a
    // script that sets one and then the other has called `setItemCount` twice. Reading is
    // different, as `getItemCount` and `getItemSubType` lead to two methods.
    lua.bindClassMemberFunction<UIItem>("setItemSubType", &UIItem::setItemCount);
    lua.bindClassMemberFunction<UIItem>("setItemVisible", &UIItem::setItemVisible);
    lua.bindClassMemberFunction<UIItem>("setItemCountVisible", &UIItem::setItemCountVisible);
    lua.bindClassMemberFunction<UIItem>("setForceItemCountVisible", &UIItem::setForceItemCountVisible);
    // Takes an item object, whereas `setItemId` above works from an id; `getItem` and `getItemId`
    // are the reading side of the two.
    lua.bindClassMemberFunction<UIItem>("setItem", &UIItem::setItem);
    lua.bindClassMemberFunction<UIItem>("setVirtual", &UIItem::setVirtual);
    lua.bindClassMemberFunction<UIItem>("clearItem", &UIItem::clearItem);
    lua.bindClassMemberFunction<UIItem>("getItemId", &UIItem::getItemId);
    lua.bindClassMemberFunction<UIItem>("getItemCount", &UIItem::getItemCount);
    lua.bindClassMemberFunction<UIItem>("getItemSubType", &UIItem::getItemSubType);
    lua.bindClassMemberFunction<UIItem>("getItem", &UIItem::getItem);
    lua.bindClassMemberFunction<UIItem>("isVirtual", &UIItem::isVirtual);
    lua.bindClassMemberFunction<UIItem>("isItemVisible", &UIItem::isItemVisible);
    lua.bindClassMemberFunction<UIItem>("getAppearanceId", &UIItem::getAppearanceId);
    lua.bindClassMemberFunction<UIItem>("setAppearanceId", &UIItem::setAppearanceId);

    // A graph's settings have no getters bound here: apart from `getGraphsCount`, a script that
    // needs a title, colour or capacity again has to remember what it set.
    registerGameWidgetClass<UIGraph>(lua);
    lua.bindClassMemberFunction<UIGraph>("clear", &UIGraph::clear);
    lua.bindClassMemberFunction<UIGraph>("createGraph", &UIGraph::createGraph);
    lua.bindClassMemberFunction<UIGraph>("addValue", &UIGraph::addValue);
    lua.bindClassMemberFunction<UIGraph>("setCapacity", &UIGraph::setCapacity);
    lua.bindClassMemberFunction<UIGraph>("setTitle", &UIGraph::setTitle);
    lua.bindClassMemberFunction<UIGraph>("setShowLabels", &UIGraph::setShowLabels);
    lua.bindClassMemberFunction<UIGraph>("setShowInfo", &UIGraph::setShowInfo);
    lua.bindClassMemberFunction<UIGraph>("setLineWidth", &UIGraph::setLineWidth);
    lua.bindClassMemberFunction<UIGraph>("setLineColor", &UIGraph::setLineColor);
    lua.bindClassMemberFunction<UIGraph>("setInfoText", &UIGraph::setInfoText);
    lua.bindClassMemberFunction<UIGraph>("setInfoLineColor", &UIGraph::setInfoLineColor);
    lua.bindClassMemberFunction<UIGraph>("setTextBackground", &UIGraph::setTextBackground);
    lua.bindClassMemberFunction<UIGraph>("setGraphVisible", &UIGraph::setGraphVisible);
    lua.bindClassMemberFunction<UIGraph>("getGraphsCount", &UIGraph::getGraphsCount);

    // Sprites are addressed by id, with `hasSprite` there to ask whether one is set, so scripts
    // need not rely on a special id value.
    registerGameWidgetClass<UISprite>(lua);
    lua.bindClassMemberFunction<UISprite>("setSpriteId", &UISprite::setSpriteId);
    lua.bindClassMemberFunction<UISprite>("clearSprite", &UISprite::clearSprite);
    lua.bindClassMemberFunction<UISprite>("getSpriteId", &UISprite::getSpriteId);
    lua.bindClassMemberFunction<UISprite>("setSpriteColor", &UISprite::setSpriteColor);
    lua.bindClassMemberFunction<UISprite>("hasSprite", &UISprite::hasSprite);

    registerGameWidgetClass<UICreature>(lua);
    lua.bindClassMemberFunction<UICreature>("setCreature", &UICreature::setCreature);
    // A script passes the outfit as a table, read by the `Outfit` overload of `luavalue_cast`.
    // Keys left out become 0, so {type = 128, head = 20} gives id 128, head 20 and zero for the
    // other numbers; to change one colour, a script must send the whole table again.
    lua.bindClassMemberFunction<UICreature>("setOutfit", &UICreature::setOutfit);
    lua.bindClassMemberFunction<UICreature>("setFixedCreatureSize", &UICreature::setFixedCreatureSize);
    lua.bindClassMemberFunction<UICreature>("getCreature", &UICreature::getCreature);
    lua.bindClassMemberFunction<UICreature>("isFixedCreatureSize", &UICreature::isFixedCreatureSize);
    lua.bindClassMemberFunction<UICreature>("getDirection", &UICreature::getDirection);
    lua.bindClassMemberFunction<UICreature>("setDirection", &UICreature::setDirection);
    lua.bindClassMemberFunction<UICreature>("isAnimating", &UICreature::isAnimating);
    lua.bindClassMemberFunction<UICreature>("setAnimate", &UICreature::setAnimate);
}

// Kept apart from the thing widgets because this class shows no game object: its own script
// surface is a percentage that can be written and read back.
void registerProgressRect(LuaInterface& lua)
{
    registerGameWidgetClass<UIProgressRect>(lua);
    lua.bindClassMemberFunction<UIProgressRect>("setPercent", &UIProgressRect::setPercent);
    lua.bindClassMemberFunction<UIProgressRect>("getPercent", &UIProgressRect::getPercent);
}

// These three widgets each add one getter to what `UIWidget` offers. No setter for the shown
// object is bound here, so through these names a script can look at the tile, effect or missile
// but not replace it.
void registerShownThingWidgets(LuaInterface& lua)
{
    registerGameWidgetClass<UITile>(lua);
    lua.bindClassMemberFunction<UITile>("getTile", &UITile::getTile);

    registerGameWidgetClass<UIEffect>(lua);
    lua.bindClassMemberFunction<UIEffect>("getEffect", &UIEffect::getEffect);

    registerGameWidgetClass<UIMissile>(lua);
    lua.bindClassMemberFunction<UIMissile>("getMissile", &UIMissile::getMissile);
}

} // namespace luaapi
