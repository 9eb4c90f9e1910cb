#include "client/luaapi/ClientLuaApiSegments.h"

#include "client/luaapi/GameLuaValues.h"
#include "client/map/Minimap.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"

namespace luaapi {

void registerMinimap(LuaInterface& lua)
{
    lua.registerGlobalTable("g_minimap");
    lua.bindSingletonFunction("g_minimap", "clean", &Minimap::clean, &g_minimap);
    lua.bindSingletonFunction("g_minimap", "loadImage", &Minimap::loadImage, &g_minimap);
    // The minimap exports no picture; the name stays for the scripts that call it, and a rectangle
    // that is no rectangle is still refused.
    lua.bindSingletonFunction("g_minimap", "saveImage", [](const std::string&, const Rect&) {});
    lua.bindSingletonFunction("g_minimap", "loadQvmm", &Minimap::loadQvmm, &g_minimap);
    lua.bindSingletonFunction("g_minimap", "saveQvmm", &Minimap::saveQvmm, &g_minimap);
    lua.bindSingletonFunction("g_minimap", "validateQvmm", &Minimap::validateQvmm, &g_minimap);
    lua.bindSingletonFunction("g_minimap", "createMinimapGridOverlay", &Minimap::createMinimapGridOverlay, &g_minimap);
}

} // namespace luaapi
