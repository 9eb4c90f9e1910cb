/*
 * Moves values between the Lua stack and the client's own structs. Both readers take the same
 * path: they refuse anything that is not a table, pin the index, then fetch the fields one by one
 * through small helpers that push a value and pop it again. The writer goes the other way and
 * leaves one new table on the stack. Everything works on the global `g_lua`, so there is no
 * interpreter argument to pass.
 */
#include "client/luaapi/GameLuaValues.h"

#include "client/common/Position.h"
#include "client/map/PathFinder.h"
#include "client/world/Outfit.h"

#include "framework/lua/LuaInterface.h"

namespace {

/// Missing or unreadable keys read as 0: a script may leave out what it does not care about.
int integerField(int index, const char* key)
{
    g_lua.getField(key, index);
    return g_lua.popInteger();
}

bool booleanField(int index, const char* key)
{
    g_lua.getField(key, index);
    return g_lua.popBoolean();
}

// Turns an index counted from the top into one counted from the bottom: with 5 values on the
// stack, -1 becomes 5 and -2 becomes 4. Other indexes pass through unchanged.
int absoluteIndex(int index)
{
    return index < 0 ? g_lua.stackSize() + index + 1 : index;
}

} // namespace

bool luavalue_cast(int index, Position& out)
{
    if (!g_lua.isTable(index))
        return false;
    // A fixed slot keeps pointing at the table while fields are pushed above it.
    index = absoluteIndex(index);
    out.x = integerField(index, "x");
    out.y = integerField(index, "y");
    // Floors are held in 16 bits, so a script value outside -32768 to 32767 does not survive:
    // 65543 arrives as 7.
    out.z = static_cast<int16_t>(integerField(index, "z"));
    return true;
}

bool luavalue_cast(int index, Outfit& out)
{
    if (!g_lua.isTable(index))
        return false;
    index = absoluteIndex(index);
    // Starts from a fresh outfit, so nothing that `out` held before can leak into the result.
    Outfit outfit;
    outfit.setId(integerField(index, "type"));
    outfit.setAuxId(integerField(index, "auxType"));
    outfit.setAddons(integerField(index, "addons"));
    outfit.setHead(integerField(index, "head"));
    outfit.setBody(integerField(index, "body"));
    outfit.setLegs(integerField(index, "legs"));
    outfit.setFeet(integerField(index, "feet"));
    outfit.setMountHead(integerField(index, "mountHead"));
    outfit.setMountBody(integerField(index, "mountBody"));
    outfit.setMountLegs(integerField(index, "mountLegs"));
    outfit.setMountFeet(integerField(index, "mountFeet"));
    outfit.setMount(integerField(index, "mount"));
    outfit.setCompanion(integerField(index, "companion"));
    outfit.setCompanionFlying(booleanField(index, "companionFlying"));
    outfit.setFootprint(integerField(index, "footprint"));
    outfit.setWings(integerField(index, "wings"));
    outfit.setHeadEffect(integerField(index, "headEffect"));
    outfit.setBodyEffect(integerField(index, "bodyEffect"));
    outfit.setLegsEffect(integerField(index, "legsEffect"));
    outfit.setFeetEffect(integerField(index, "feetEffect"));
    outfit.setMountHeadEffect(integerField(index, "mountHeadEffect"));
    outfit.setMountBodyEffect(integerField(index, "mountBodyEffect"));
    outfit.setMountLegsEffect(integerField(index, "mountLegsEffect"));
    outfit.setMountFeetEffect(integerField(index, "mountFeetEffect"));
    out = outfit;
    return true;
}

int push_luavalue(const EveryPathStep& step)
{
    // Each push is paired with a `rawSeti` that stores the value and takes it off the stack, so
    // the table is on top again for the next pair. The returned 1 is the number of values left for
    // the caller.
    g_lua.createTable(4, 0);
    push_luavalue(step.cost);
    g_lua.rawSeti(1);
    push_luavalue(step.steps);
    g_lua.rawSeti(2);
    push_luavalue(step.direction);
    g_lua.rawSeti(3);
    push_luavalue(step.previous);
    g_lua.rawSeti(4);
    return 1;
}
