/*
 * Builds the complete message before the base exception is constructed, emptying the Lua stack
 * first or, for failed casts, leaving it alone.
 */
#include "framework/lua/LuaException.h"

#include "framework/lua/LuaInterface.h"

#include <fmt/format.h>

LuaException::LuaException(const std::string& error, int traceLevel)
    : stdext::exception(clearStackAndMakeMessage(error, traceLevel))
{}

LuaException::LuaException(KeepStack, const std::string& error, int traceLevel)
    : stdext::exception(makeMessage(error, traceLevel))
{}

std::string LuaException::clearStackAndMakeMessage(const std::string& error, int traceLevel)
{
    // The count covers only the running C function's slots, so its callers' values survive;
    // without a state there is no stack to read.
    if (g_lua.isInitialized())
        g_lua.pop(g_lua.stackSize());
    return makeMessage(error, traceLevel);
}

std::string LuaException::makeMessage(const std::string& error, int traceLevel)
{
    if (traceLevel < 0)
        return fmt::format("LUA ERROR:\n{}", error);
    return fmt::format("LUA ERROR: {}", g_lua.traceback(error, traceLevel));
}

// Level 0 takes makeMessage's traceback branch, so the cast text goes through g_lua.traceback.
LuaBadValueCastException::LuaBadValueCastException(const std::string& luaTypeName, const std::string& cppTypeName)
    : LuaException(KeepStack{}, fmt::format("attempt to cast a '{}' lua value to '{}'", luaTypeName, cppTypeName), 0)
{}
