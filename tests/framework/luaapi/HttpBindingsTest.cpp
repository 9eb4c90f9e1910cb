/*
 * Lets a script download, save a file and use a websocket against two loopback servers that the
 * test starts. The work completes through callbacks, so the test runs the script, pumps the
 * dispatcher until the script sets `done`, and only then checks both sides: the files on disk and
 * what the servers received.
 */
#include "IoLuaApiFixture.h"

#include "framework/http/Http.h"
#include "framework/luaapi/FrameworkLuaApiSegments.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include "support/LoopbackServers.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>

namespace {

class HttpLuaApiTest : public IoLuaApiTest
{
protected:
    void SetUp() override
    {
        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.setWriteDir(m_writeDir.path().string()));
        IoLuaApiTest::SetUp();
        luaapi::registerHttp(g_lua);
        g_http.init();
    }

    void TearDown() override
    {
        // HTTP stops first, and the poll then runs the events it left in the dispatcher while the
        // Lua state is still open, so that they do not reach a closed state later.
        g_http.terminate();
        g_dispatcher.poll();
        IoLuaApiTest::TearDown();
        g_resources.terminate();
    }

    static void setGlobal(const std::string& name, const std::string& value)
    {
        g_lua.pushString(value);
        g_lua.setGlobal(name);
    }

    TempDir m_writeDir;
};

} // namespace

TEST_F(HttpLuaApiTest, AScriptDownloadsSavesAndTalksOverAWebsocket)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
        return std::vector<LoopbackHttpServer::Piece>{{LoopbackHttpServer::response(200, "file contents"), 0}};
    });
    LoopbackWebsocketServer websocket(LoopbackWebsocketServer::Mode::Echo);
    setGlobal("url", server.url(""));
    setGlobal("wsUrl", websocket.url("/"));

    runScript("http.lua");
    EXPECT_TRUE(pumpUntilDone());
    EXPECT_EQ(failures(), std::vector<std::string>{});

    EXPECT_EQ(readFile(m_writeDir.path() / "file.bin"), "file contents");
    // A saved file must not climb out of the write directory, so nothing may appear beside it.
    EXPECT_FALSE(std::filesystem::exists(m_writeDir.path().parent_path() / "escape.bin"));
    const auto requests = server.requests();
    // Without this check the loop below would pass when no request had arrived at all.
    ASSERT_FALSE(requests.empty());
    for (const auto& request : requests)
        EXPECT_NE(std::find(request.fields.begin(), request.fields.end(),
                            std::pair<std::string, std::string>{"User-Agent", "VelmoraScript/1"}),
                  request.fields.end());
    EXPECT_EQ(websocket.received(), std::vector<std::string>{"ping"});
}
