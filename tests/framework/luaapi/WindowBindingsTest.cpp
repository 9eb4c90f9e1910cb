/*
 * Drives the window and mouse bindings against a real platform window on an Xvfb display owned by
 * the fixture. One test runs the window script; the other first writes cursor pictures and the
 * list that names them, then runs the mouse script. Scripts call `test.pump` to let window events
 * arrive.
 */
#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/luaapi/FrameworkLuaApi.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"
#include "framework/window/Mouse.h"
#include "framework/window/PlatformWindow.h"

#include "support/Files.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"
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
            // The pause gives the display server time to answer and keeps a script that pumps in a
            // loop from spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    }

    void TearDown() override
    {
        g_lua.closeLuaState();
        g_window.terminate();
    }

    // The assertions here return from this helper only, so the calling test goes on after a failed
    // script. The cursor test needs that to reach its shutdown calls.
    static void runScript(const std::string& name)
    {
        const std::string path = std::string(VELMORA_LUAAPI_SCRIPTS) + "/" + name;
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file) << path;
        std::stringstream text;
        text << file.rdbuf();
        try {
            g_lua.loadBuffer(text.str(), "@" + name);
            g_lua.safeCall(0, 0);
        } catch (const stdext::exception& e) {
            FAIL() << e.what();
        }
    }

    // As a member, the display is up before SetUp opens the window and goes away only after
    // TearDown has closed it.
    XvfbServer m_xvfb;
};

TEST_F(WindowLuaApiTest, AScriptDrivesTheWindow)
{
    runScript("g_window.lua");
}

/// A transparent square picture as PNG bytes.
std::string squarePng(int size)
{
    // Four zero bytes per pixel, so the alpha is zero as well: a size of 16 gives 16 rows of 64
    // bytes.
    std::vector<PngWriter::Bytes> rows(static_cast<size_t>(size), PngWriter::Bytes(size_t(size) * 4, 0));
    PngWriter png;
    png.ihdr(uint32_t(size), uint32_t(size), 8, 6).idat(rows).iend();
    return std::string(png.bytes().begin(), png.bytes().end());
}

TEST_F(WindowLuaApiTest, AScriptPushesAndPopsCursors)
{
    TempDir temp;
    g_resources.init(g_platform.getProgramFile(), "velmora");
    ASSERT_TRUE(g_resources.addSearchPath(temp.path().string()));
    writeFile(temp.path() / "cursors" / "text.png", squarePng(32));
    writeFile(temp.path() / "cursors" / "small.png", squarePng(16));
    writeFile(temp.path() / "cursors" / "cursors.qvml", "Cursors\n"
                                                        "  text\n    image: text\n    hot-spot: 4 4\n"
                                                        "  small\n    image: small\n    hot-spot: 0 0\n");
    runScript("g_mouse.lua");
    // The mouse service ends while the window is still open, as TearDown closes the window only
    // after the test body.
    g_mouse.terminate();
    g_resources.terminate();
}

} // namespace
