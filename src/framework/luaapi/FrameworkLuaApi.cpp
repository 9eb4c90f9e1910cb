/*
 * Runs the registration segments one after another on the global g_lua, so each binds into the
 * same Lua interface. Nothing is returned or checked between the calls; the sequence itself is
 * what later segments can rely on.
 */
#include "framework/luaapi/FrameworkLuaApi.h"

#include "framework/lua/LuaInterface.h"
#include "framework/luaapi/FrameworkLuaApiSegments.h"

void registerFrameworkLuaApi()
{
    luaapi::registerGlobalFunctions(g_lua);
    luaapi::registerPlatform(g_lua);
    luaapi::registerApplication(g_lua);
    luaapi::registerCrypt(g_lua);
    luaapi::registerClock(g_lua);
    luaapi::registerConfigs(g_lua);
    luaapi::registerLogger(g_lua);
    luaapi::registerModules(g_lua);
    luaapi::registerDispatcher(g_lua);
    luaapi::registerResources(g_lua);
    luaapi::registerConfigClass(g_lua);
    luaapi::registerModuleClass(g_lua);
    luaapi::registerEventClasses(g_lua);
    luaapi::registerSound(g_lua);
    luaapi::registerTextMarkup(g_lua);
    // Has to stay below registerApplication: that segment creates the g_app table which this one
    // extends. Moving it above would bind into a table not yet registered.
    luaapi::registerGraphicalApplication(g_lua);
    luaapi::registerWindow(g_lua);
    luaapi::registerMouse(g_lua);
    luaapi::registerGraphics(g_lua);
    luaapi::registerBatcher(g_lua);
    luaapi::registerTextures(g_lua);
    luaapi::registerUIManager(g_lua);
    luaapi::registerFonts(g_lua);
    luaapi::registerWidgetClass(g_lua);
    luaapi::registerLayoutClasses(g_lua);
    luaapi::registerTextEditClass(g_lua);
    luaapi::registerShaderClasses(g_lua);
    luaapi::registerNetwork(g_lua);
    luaapi::registerHttp(g_lua);
}
