#pragma once

#include "client/game/ProtocolGame.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/net/InputMessage.h"
#include "framework/net/Protocol.h"

#include <string>

namespace gametest {

/// A Lua state whose `g_game` table writes down every event raised on it, as "name(arg,arg);" in the
/// global `events`, and where scripts can hold a game protocol and read its messages.
class GameLuaEvents
{
public:
    GameLuaEvents()
    {
        g_lua.init();
        g_lua.registerClass<Protocol>();
        g_lua.registerClass<ProtocolGame, Protocol>();
        g_lua.registerClass<InputMessage>();
        g_lua.bindClassMemberFunction<InputMessage>("getU8", &InputMessage::getU8);
        g_lua.bindClassMemberFunction<InputMessage>("getU16", &InputMessage::getU16);
        g_lua.bindClassMemberFunction<InputMessage>("getString", &InputMessage::getString);
        run("events = '' "
            "g_game = setmetatable({}, { __index = function(_, name) "
            "  return function(...) "
            "    local args = {} "
            "    for i = 1, select('#', ...) do args[i] = tostring((select(i, ...))) end "
            "    events = events .. name .. '(' .. table.concat(args, ',') .. ');' "
            "  end "
            "end })");
    }
    ~GameLuaEvents() { g_lua.closeLuaState(); }

    void run(const std::string& code)
    {
        g_lua.loadBuffer(code, "test");
        g_lua.safeCall(0, 0);
    }

    std::string events()
    {
        g_lua.getGlobal("events");
        std::string value = g_lua.toString();
        g_lua.pop();
        run("events = ''");
        return value;
    }
};

} // namespace gametest
