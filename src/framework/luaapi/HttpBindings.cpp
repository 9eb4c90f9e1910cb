/*
 * Gives scripts the global table g_http, through which they start requests, downloads and
 * WebSocket traffic on the one g_http object and pick up the outcome from events on the same
 * table.
 */
#include "framework/luaapi/FrameworkLuaApiSegments.h"

#include "framework/http/Http.h"
#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"

namespace luaapi {

void registerHttp(LuaInterface& lua)
{
    // Results come back later as the events "onGet", "onDownload", "onWsMessage", ... of this table.
    lua.registerGlobalTable("g_http");
    // The string is the name scripts call and the pointer is the code that runs, so renaming a
    // member leaves scripts working as long as the string stays.
    lua.bindSingletonFunction("g_http", "get", &Http::get, &g_http);
    lua.bindSingletonFunction("g_http", "post", &Http::post, &g_http);
    lua.bindSingletonFunction("g_http", "download", &Http::download, &g_http);
    lua.bindSingletonFunction("g_http", "saveFile", &Http::saveFile, &g_http);
    lua.bindSingletonFunction("g_http", "ws", &Http::ws, &g_http);
    lua.bindSingletonFunction("g_http", "wsSend", &Http::wsSend, &g_http);
    lua.bindSingletonFunction("g_http", "wsClose", &Http::wsClose, &g_http);
    lua.bindSingletonFunction("g_http", "cancel", &Http::cancel, &g_http);
    lua.bindSingletonFunction("g_http", "setUserAgent", &Http::setUserAgent, &g_http);
}

} // namespace luaapi
