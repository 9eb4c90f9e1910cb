#pragma once

#include "framework/core/EventDispatcher.h"
#include "framework/lua/LuaInterface.h"
#include "framework/lua/LuaValueCasts.h"
#include "framework/util/exception.h"

#include "support/Files.h"
#include "support/PumpUntil.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

/// Runs the Lua scripts under scripts/ on a fresh Lua state that holds only the segments a test
/// registers. A failed assert at a script's top level fails the test with its traceback; callbacks
/// wrap their checks with `checked`, since an error inside a callback is only logged, and the test
/// reads what they found from the global list `failures`. A script sets `done` when its last
/// callback has run.
class IoLuaApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_lua.init();
        run(R"(
            failures = {}
            done = false
            function checked(f)
                return function(...)
                    local ok, err = xpcall(f, debug.traceback, ...)
                    if not ok then table.insert(failures, tostring(err)) end
                end
            end
        )",
            "prelude");
    }

    /// Closes the state first, so that every native object the script held is released before the
    /// services under it shut down.
    void TearDown() override
    {
        if (g_lua.isInitialized())
            g_lua.closeLuaState();
    }

    static void run(const std::string& code, const std::string& chunkName)
    {
        try {
            g_lua.loadBuffer(code, "@" + chunkName);
            g_lua.safeCall(0, 0);
        } catch (const stdext::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }

    /// Runs scripts/<name>.
    static void runScript(const std::string& name)
    {
        const std::string code = readFile(std::string(VELMORA_LUAAPI_SCRIPTS) + "/" + name);
        ASSERT_FALSE(code.empty()) << name;
        run(code, name);
    }

    static bool isDone()
    {
        g_lua.getGlobal("done");
        const bool done = g_lua.toBoolean();
        g_lua.pop();
        return done;
    }

    static std::vector<std::string> failures()
    {
        g_lua.getGlobal("failures");
        return g_lua.popValue<std::vector<std::string>>();
    }

    /// Calls `poll` and the dispatcher until the script is done or 10 s have passed.
    static bool pumpUntilDone(const std::function<void()>& poll = {})
    {
        return ::pumpUntil(
            [&] {
                if (poll)
                    poll();
                g_dispatcher.poll();
            },
            isDone, std::chrono::seconds(10));
    }
};
