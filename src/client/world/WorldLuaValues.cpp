/*
 * Turns world values into Lua values on the stack of the shared interpreter. Each overload leaves
 * one value there and returns 1, the number of values pushed. The tables are filled one key at a
 * time, so the new table has to be back on top of the stack after each key.
 */
#include "client/world/WorldLuaValues.h"

#include "client/common/Position.h"
#include "client/world/Outfit.h"
#include "client/world/ThingTypeDefs.h"

#include "framework/lua/LuaInterface.h"

namespace {

// Expects the table on top of the stack: the value goes above it, and setField takes it off again
// while storing it.
void setInteger(const char* key, int value)
{
    g_lua.pushInteger(value);
    g_lua.setField(key);
}

} // namespace

int push_luavalue(const Position& position)
{
    // Still one value, so what a caller pushes after it keeps its place.
    if (!position.isValid()) {
        g_lua.pushNil();
        return 1;
    }
    g_lua.createTable(0, 3);
    setInteger("x", position.x);
    setInteger("y", position.y);
    setInteger("z", position.z);
    return 1;
}

int push_luavalue(const Outfit& outfit)
{
    // Room for 24 named keys and no array part: 23 integers and one boolean.
    g_lua.createTable(0, 24);
    setInteger("type", outfit.getId());
    setInteger("auxType", outfit.getAuxId());
    setInteger("addons", outfit.getAddons());
    setInteger("head", outfit.getHead());
    setInteger("body", outfit.getBody());
    setInteger("legs", outfit.getLegs());
    setInteger("feet", outfit.getFeet());
    setInteger("mountHead", outfit.getMountHead());
    setInteger("mountBody", outfit.getMountBody());
    setInteger("mountLegs", outfit.getMountLegs());
    setInteger("mountFeet", outfit.getMountFeet());
    setInteger("mount", outfit.getMount());
    setInteger("companion", outfit.getCompanion());
    // Pushed apart from the integers because Lua counts the number 0 as true; a script testing the
    // key needs a real boolean.
    g_lua.pushBoolean(outfit.isCompanionFlying());
    g_lua.setField("companionFlying");
    setInteger("footprint", outfit.getFootprint());
    setInteger("wings", outfit.getWings());
    setInteger("headEffect", outfit.getHeadEffect());
    setInteger("bodyEffect", outfit.getBodyEffect());
    setInteger("legsEffect", outfit.getLegsEffect());
    setInteger("feetEffect", outfit.getFeetEffect());
    setInteger("mountHeadEffect", outfit.getMountHeadEffect());
    setInteger("mountBodyEffect", outfit.getMountBodyEffect());
    setInteger("mountLegsEffect", outfit.getMountLegsEffect());
    setInteger("mountFeetEffect", outfit.getMountFeetEffect());
    return 1;
}

int push_luavalue(const Light& light)
{
    g_lua.createTable(0, 2);
    setInteger("color", light.color);
    setInteger("intensity", light.intensity);
    return 1;
}

int push_luavalue(const MarketData& market)
{
    g_lua.createTable(0, 6);
    setInteger("category", market.category);
    // The one text among the six keys, so it can't go through setInteger.
    g_lua.pushString(market.name);
    g_lua.setField("name");
    setInteger("requiredLevel", market.requiredLevel);
    setInteger("restrictVocation", market.restrictVocation);
    setInteger("showAs", market.showAs);
    setInteger("tradeAs", market.tradeAs);
    return 1;
}
