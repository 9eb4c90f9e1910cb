#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/luaapi/FrameworkLuaApi.h"
#include "framework/window/PlatformWindow.h"

#include "support/XvfbServer.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace {

/// The build's window on a display of the test's own, driven by scripts/g_window.lua.
class WindowLuaApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_window.init();
        g_lua.init();
        registerFrameworkLuaApi();
        g_lua.registerGlobalTable("test");
        g_lua.bindSingletonFunction("test", "pump", [] {
            g_window.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    }

    void TearDown() override
    {
        g_lua.closeLuaState();
        g_window.terminate();
    }

    XvfbServer m_xvfb;
};

TEST_F(WindowLuaApiTest, AScriptDrivesTheWindow)
{
    const std::string path = std::string(VELMORA_LUAAPI_SCRIPTS) + "/g_window.lua";
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    std::stringstream text;
    text << file.rdbuf();
    try {
        g_lua.loadBuffer(text.str(), "@g_window.lua");
        g_lua.safeCall(0, 0);
    } catch (const stdext::exception& e) {
        FAIL() << e.what();
    }
}

} // namespace
