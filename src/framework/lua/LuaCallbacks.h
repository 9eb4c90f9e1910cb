#pragma once

// Lua functions handed to native code as callbacks (std::function with no result). The callable keeps
// only the function's weak id: the script that passed the function must keep it alive. A failing
// callback is logged; the native holder never sees a Lua error.

#include "framework/core/Logger.h"
#include "framework/lua/LuaInterface.h"

#include <functional>
#include <string>

namespace luadetail {

template <typename... Args> class LuaFunctionCallback
{
public:
    explicit LuaFunctionCallback(int weakRef) : m_weakRef(weakRef) {}

    void operator()(const std::decay_t<Args>&... args) const { call(args...); }

    /// Calls the function; false when it had expired or raised an error, which is logged.
    bool call(const std::decay_t<Args>&... args) const
    {
        // Events may still run while the program shuts down, after the state is gone.
        if (!g_lua.isInitialized())
            return true;
        try {
            g_lua.getWeakRef(m_weakRef);
            if (!g_lua.isFunction())
                throw LuaException("attempt to call an expired lua function from C++,"
                                   "did you forget to hold a reference for that function?",
                                   0);
            int numArgs = 0;
            ((numArgs += push_luavalue(args)), ...);
            const int numRets = g_lua.safeCall(numArgs, -1);
            g_lua.pop(numRets);
            return true;
        } catch (const LuaException& e) {
            g_logger.error("lua function callback failed: {}", std::string(e.what()));
            return false;
        }
    }

private:
    int m_weakRef;
};

} // namespace luadetail

template <typename... Args> bool luavalue_cast(int index, std::function<void(Args...)>& out)
{
    if (g_lua.isFunction(index)) {
        g_lua.pushValue(index);
        out = luadetail::LuaFunctionCallback<Args...>(g_lua.weakRef());
        return true;
    }
    if (g_lua.isNil(index)) {
        out = nullptr;
        return true;
    }
    return false;
}
