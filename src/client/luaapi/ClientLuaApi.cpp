/*
 * Runs the segments of the game's script registration one after another on the shared g_lua.
 */
#include "client/luaapi/ClientLuaApi.h"

#include "client/luaapi/ClientLuaApiSegments.h"

#include "framework/lua/LuaInterface.h"

// The order of the calls is the registration order. Thing, for instance, is registered before
// Creature, Item and Tile, so a new segment should be placed with care, not simply appended.
void registerClientLuaApi()
{
    luaapi::registerThingTypeManagers(g_lua);
    luaapi::registerMap(g_lua);
    luaapi::registerMinimap(g_lua);
    luaapi::registerGame(g_lua);
    luaapi::registerShaders(g_lua);
    luaapi::registerGameGlobals(g_lua);
    luaapi::registerProtocolGame(g_lua);
    luaapi::registerContainer(g_lua);
    luaapi::registerThingClass(g_lua);
    luaapi::registerCreatureClass(g_lua);
    luaapi::registerThingTypeClasses(g_lua);
    luaapi::registerItemClass(g_lua);
    luaapi::registerEffects(g_lua);
    luaapi::registerStaticText(g_lua);
    luaapi::registerAnimatedText(g_lua);
    luaapi::registerCreatureKinds(g_lua);
    luaapi::registerLocalPlayer(g_lua);
    luaapi::registerTile(g_lua);
    // The game widgets (UIItem to UIMissile) join here with the game views.
}
