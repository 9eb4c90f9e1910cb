#pragma once

// The Lua C API, for the engine's own sources only: no public header includes it.
#include <lua.hpp>

#include <cxxabi.h>
#include <fmt/format.h>
#include <string>

#include "framework/lua/LuaInterface.h"

/// Makes a calling state current for the life of the guard and restores the previous one, also when a
/// Lua error unwinds through the frame. `restore` lets the error path restore before raising.
class LuaStateGuard
{
public:
    explicit LuaStateGuard(lua_State* L) : m_saved(g_lua.m_currentState) { g_lua.m_currentState = L; }
    ~LuaStateGuard() { restore(); }
    LuaStateGuard(const LuaStateGuard&) = delete;
    LuaStateGuard& operator=(const LuaStateGuard&) = delete;

    void restore()
    {
        if (m_active)
            g_lua.m_currentState = m_saved;
        m_active = false;
    }

private:
    lua_State* m_saved;
    bool m_active = true;
};

namespace luadetail {

/// Opens the "bit32" library on the state (the Lua 5.2 bitwise functions).
int openBit32(lua_State* L);
/// Forgets the per-class metatable caches; their references die with the state.
void clearClassInfos();

/// Runs `work` and turns every C++ exception it throws into `error`. Nothing here raises a Lua error:
/// the caller does, once no C++ frame with a handler is left. Lua errors that unwind through here
/// are foreign exceptions and pass on untouched.
template <typename Work> bool catchAsText(Work&& work, std::string& error)
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        if (!abi::__cxa_current_exception_type())
            throw;
        error = "unknown exception";
    }
    return false;
}

} // namespace luadetail

/// Counts a native call in progress. When the outermost one ends, the objects that scripts released
/// meanwhile are let go: a call may hold its object without a share of it until then.
class LuaNativeCallScope
{
public:
    LuaNativeCallScope() { ++g_lua.m_nativeCallDepth; }
    ~LuaNativeCallScope()
    {
        if (--g_lua.m_nativeCallDepth == 0 && !g_lua.m_deferredReleases.empty())
            g_lua.releaseDeferredObjects();
    }
    LuaNativeCallScope(const LuaNativeCallScope&) = delete;
    LuaNativeCallScope& operator=(const LuaNativeCallScope&) = delete;
};

template <typename Body> int LuaInterface::callProtected(lua_State* L, Body&& body)
{
    LuaStateGuard guard(L);
    int numRets = 0;
    bool failed = false;
    {
        LuaNativeCallScope scope;
        std::string error;
        if (!luadetail::catchAsText([&] { numRets = body(); }, error)) {
            failed = true;
            lua_settop(L, 0);
            const std::string message = fmt::format("C++ call failed: {}", g_lua.traceback(error, 0));
            lua_pushlstring(L, message.data(), message.size());
        }
    }
    guard.restore();
    if (failed)
        return lua_error(L);
    return numRets;
}
