#pragma once

// Raising Lua events: on an object (the handler is called as a method, with the object first) and on
// a global table (only the event's arguments). A handler is a function or a table of functions; a
// missing handler is no error, and a failing one is logged by LuaInterface::callHandlers.

#include "framework/lua/LuaInterface.h"

#include <type_traits>

template <typename R, typename... Args> R LuaObject::callLuaField(const std::string& key, const Args&... args)
{
    // Late events during shut-down, after the state is closed, have no handlers to reach.
    if (!g_lua.isInitialized() || !pushLuaMember(key)) {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R();
    }
    g_lua.pushObject(selfAs<LuaObject>());
    int numArgs = 1;
    ((numArgs += push_luavalue(args)), ...);
    const int numRets = g_lua.callHandlers(numArgs, -1);

    if constexpr (std::is_void_v<R>) {
        g_lua.pop(numRets);
    } else {
        if (numRets == 0)
            return R();
        // The last value the handler returned is the answer; the others are dropped.
        try {
            R result = g_lua.popValue<R>();
            g_lua.pop(numRets - 1);
            return result;
        } catch (const LuaBadValueCastException&) {
            g_lua.pop(numRets);
            throw;
        }
    }
}

template <typename... Args>
void LuaInterface::callGlobalField(const std::string& global, const std::string& field, const Args&... args)
{
    if (!isInitialized())
        return;
    getGlobalField(global, field);
    if (isNil()) {
        pop();
        return;
    }
    int numArgs = 0;
    ((numArgs += push_luavalue(args)), ...);
    pop(callHandlers(numArgs, -1));
}
