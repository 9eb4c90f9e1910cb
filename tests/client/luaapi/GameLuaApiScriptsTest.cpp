#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"
#include "client/luaapi/ClientLuaApi.h"
#include "client/world/LocalPlayer.h"
#include "client/world/Monster.h"
#include "client/world/Player.h"
#include "client/world/ThingTypeManager.h"

#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/luaapi/FrameworkLuaApi.h"
#include "framework/net/Connection.h"
#include "framework/platform/Platform.h"
#include "framework/resources/FileStream.h"
#include "framework/resources/ResourceManager.h"
#include "support/DatWriter.h"
#include "support/GameTestServer.h"
#include "support/LuaScriptFile.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

/// A Lua state with the framework and the game registered, where each script exercises one table or
/// class group and fails through `assert`; the table `test` gives it what a script cannot make itself
/// (creatures of each kind, the log, a game server on 127.0.0.1).
class GameLuaApiScriptTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        g_platform.computeMachineId();
        g_things.init();
        if (GetParam() == "login") {
            // The world the test server describes: its ground (item 100) and the player's look type 1.
            DatWriter dat;
            dat.item().value(0, 100).group({});
            dat.creature().group({});
            ASSERT_TRUE(g_things.loadDat(std::make_shared<FileStream>("Velmora.dat", dat.plain()), "Velmora.dat"));
        }
        if (GetParam() == "recording") {
            // Recordings go to the write directory.
            g_resources.init(g_platform.getProgramFile(), "velmora");
            ASSERT_TRUE(g_resources.setWriteDir(m_writeDir.path().string() + "/"));
        }
        g_lua.init();
        registerFrameworkLuaApi();
        registerClientLuaApi();
        registerTestControls();
    }

    void TearDown() override
    {
        g_game.processDisconnect();
        if (m_server)
            m_server->waitForDisconnect(2s, [] { Connection::poll(); });
        Connection::poll();
        Connection::terminate();
        m_server.reset();
        // What the world left for later (a creature's disappearance) holds its objects.
        g_dispatcher.poll();
        g_lua.closeLuaState();
        g_things.terminate();
        if (GetParam() == "recording")
            g_resources.terminate();
    }

    void registerTestControls()
    {
        g_lua.registerGlobalTable("test");
        g_lua.bindSingletonFunction("test", "localPlayer", [] { return std::make_shared<LocalPlayer>(); });
        g_lua.bindSingletonFunction("test", "player", [] { return std::make_shared<Player>(); });
        g_lua.bindSingletonFunction("test", "monster", [] { return std::make_shared<Monster>(); });
        g_lua.bindSingletonFunction("test", "logSize", [] { return static_cast<int>(g_logger.history().size()); });
        g_lua.bindSingletonFunction("test", "logLine", [](int index) {
            const auto history = g_logger.history();
            return index >= 0 && size_t(index) < history.size() ? history[size_t(index)].line : std::string();
        });
        g_lua.bindSingletonFunction("test", "isLuaOpcode", &ProtocolGame::isLuaOpcode);
        // A world server that sends the small test world to whoever logs in.
        g_lua.bindSingletonFunction("test", "startServer", [this] {
            GameTestServer::Options options;
            options.onLogin = [](GameTestServer& server, const LoginPacket& login) {
                server.send(TestWorld().loginSequence(login.characterName));
            };
            m_server = std::make_unique<GameTestServer>(options);
            return static_cast<int>(m_server->port());
        });
        g_lua.bindSingletonFunction("test", "closeConnection", [this] { m_server->closeConnection(); });
        // One turn of the network and the dispatcher; the server runs on its own thread, so a turn
        // also gives it a moment.
        g_lua.bindSingletonFunction("test", "poll", [] {
            Connection::poll();
            g_dispatcher.poll();
            std::this_thread::sleep_for(1ms);
        });
    }

    std::unique_ptr<GameTestServer> m_server;
    TempDir m_writeDir;
};

TEST_P(GameLuaApiScriptTest, Runs)
{
    runLuaScriptFile(VELMORA_CLIENT_LUAAPI_SCRIPTS, GetParam());
}

INSTANTIATE_TEST_SUITE_P(ClientLuaApi, GameLuaApiScriptTest,
                         ::testing::Values("globals", "things", "creatures", "local_player", "map_tile", "login",
                                           "recording", "playback"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
