#pragma once

// The Lua C API, for the engine's own sources only: no public header includes it.
#include <lua.hpp>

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

} // namespace luadetail
