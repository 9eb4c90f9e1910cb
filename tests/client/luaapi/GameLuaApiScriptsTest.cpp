#include "client/app/GraphicsWorldPainter.h"
#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"
#include "client/luaapi/ClientLuaApi.h"
#include "client/map/Minimap.h"
#include "client/views/ShaderManager.h"
#include "client/world/AnimatedText.h"
#include "client/world/Item.h"
#include "client/world/LocalPlayer.h"
#include "client/world/Map.h"
#include "client/world/Monster.h"
#include "client/world/Player.h"
#include "client/world/SpriteManager.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/WorldSeams.h"
#include "client/world/WorldTime.h"

#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/luaapi/FrameworkLuaApi.h"
#include "framework/net/Connection.h"
#include "framework/platform/Platform.h"
#include "framework/resources/FileStream.h"
#include "framework/resources/ResourceManager.h"
#include "framework/ui/UIManager.h"
#include "support/DatWriter.h"
#include "support/GameTestServer.h"
#include "support/LoadedThings.h"
#include "support/LuaScriptFile.h"
#include "support/ManualClock.h"
#include "support/OffscreenGl.h"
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
        const std::string& script = GetParam();
        if (script == "registries" || script == "game_actions") {
            // The shader registries compile real programs; the hardware description names the renderer.
            m_gl = std::make_unique<OffscreenGl>(64, 64);
            g_graphics.init();
        }
        // The world finds the game's containers through the hooks the game installs.
        m_gameInitialized = script == "registries" || script == "game_actions";
        if (m_gameInitialized)
            g_game.init();
        if (script == "login" || script == "game_actions" || script == "map_paths" || script == "effects") {
            // The world the test server describes: its ground (item 100) and the player's look type 1;
            // effect 1 still, effect 2 animated, one missile type.
            DatWriter dat;
            dat.item().value(0, 100).group({});
            dat.creature().group({});
            dat.effect().group({});
            dat.effect().group({.phases = 2, .durations = {{100, 100}, {100, 100}}});
            dat.missile().group({});
            ASSERT_TRUE(g_things.loadDat(std::make_shared<FileStream>("Velmora.dat", dat.plain()), "Velmora.dat"));
            // The player's steps run on a clock of the test's own, so that none is left pending at the end.
            m_worldTime.setMicros(1'000'000);
            world::setTimeSource(&m_worldTime.clock(), &m_worldDispatcher);
        }
        if (script == "readers") {
            // Item 100 a ground, 101 stackable; creature look types 1 and 2. The painter measures
            // from the arguments alone, so a script sees them arrive in order.
            DatWriter dat;
            dat.item().value(0, 100).group({});
            dat.item().flag(ThingAttrStackable).group({});
            dat.creature().group({});
            dat.creature().group({});
            ASSERT_TRUE(g_things.loadDat(std::make_shared<FileStream>("Velmora.dat", dat.plain()), "Velmora.dat"));
            world::setPainter(&m_painter);
        }
        if (script == "game_widgets") {
            // Item 100 plain, 101 stackable; creature look type 1; effect 2 animated.
            DatWriter dat;
            dat.item().group({});
            dat.item().flag(ThingAttrStackable).group({});
            dat.creature().group({});
            dat.effect().group({});
            dat.effect().group({.phases = 2, .durations = {{100, 100}, {100, 100}}});
            ASSERT_TRUE(g_things.loadDat(std::make_shared<FileStream>("Velmora.dat", dat.plain()), "Velmora.dat"));
        }
        if (script == "shaders" || script == "map_widget") {
            // Drawn on a device sized to its surface: the item of the shaders, the frame buffers of the
            // map widgets.
            m_gl = std::make_unique<OffscreenGl>(64, 64);
            g_graphics.resize({64, 64});
            g_graphics.init();
            g_graphics.resize({64, 64});
        }
        if (script == "shaders") {
            // A red stone drawn through the client's painter, with the game's shaders.
            g_shaders.init();
            DatWriter dat;
            dat.item().group({});
            ASSERT_TRUE(loadThings(dat, SprWriter().picture(spritePicture({{0, 0, 31, 31, {220, 20, 30}}}))));
            world::setPainter(&m_graphicsPainter);
        }
        if (script == "map_widget")
            g_ui.init(); // map widgets register with it
        if (script == "recording" || script == "map_paths" || script == "shaders" || script == "map_widget") {
            // Recordings and map files go to the write directory.
            g_resources.init(g_platform.getProgramFile(), "velmora");
            ASSERT_TRUE(g_resources.setWriteDir(m_writeDir.path().string() + "/"));
        }
        if (script == "map_paths" || script == "readers")
            g_map.init();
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
        // What the world left for later (a creature's disappearance, a step) holds its objects.
        g_dispatcher.poll();
        for (int i = 0; i < 10; ++i) {
            m_worldTime.advanceMillis(1000);
            m_worldDispatcher.poll();
        }
        world::setTimeSource(nullptr, nullptr);
        if (m_gameInitialized)
            g_game.terminate();
        if (GetParam() == "shaders") {
            g_shaders.terminate();
            g_things.terminate();
            g_sprites.unload();
        }
        if (GetParam() == "map_widget") {
            g_map.setMapView(nullptr);
            g_ui.terminate();
        }
        if (m_gl)
            g_graphics.terminate();
        g_lua.closeLuaState();
        g_things.terminate();
        world::setPainter(nullptr);
        if (GetParam() == "map_paths" || GetParam() == "readers") {
            g_map.terminate();
            g_minimap.clean();
        }
        if (GetParam() == "recording" || GetParam() == "map_paths" || GetParam() == "shaders" ||
            GetParam() == "map_widget")
            g_resources.terminate();
    }

    void registerTestControls()
    {
        g_lua.registerGlobalTable("test");
        g_lua.bindSingletonFunction("test", "localPlayer", [] { return std::make_shared<LocalPlayer>(); });
        g_lua.bindSingletonFunction("test", "player", [] { return std::make_shared<Player>(); });
        g_lua.bindSingletonFunction("test", "monster", [] { return std::make_shared<Monster>(); });
        g_lua.bindSingletonFunction("test", "animatedText", [] { return std::make_shared<AnimatedText>(); });
        g_lua.bindSingletonFunction("test", "logSize", [] { return static_cast<int>(g_logger.history().size()); });
        g_lua.bindSingletonFunction("test", "logLine", [](int index) {
            const auto history = g_logger.history();
            return index >= 0 && size_t(index) < history.size() ? history[size_t(index)].line : std::string();
        });
        g_lua.bindSingletonFunction("test", "isLuaOpcode", &ProtocolGame::isLuaOpcode);
        // How a creature's title is drawn, which scripts set but cannot read.
        g_lua.bindSingletonFunction("test", "titleFont",
                                    [](const CreaturePtr& creature) { return creature->getTitleFont(); });
        g_lua.bindSingletonFunction("test", "titleColor",
                                    [](const CreaturePtr& creature) { return creature->getTitleColor(); });
        // The centre pixel of an item drawn alone on the offscreen surface, as {r, g, b}.
        g_lua.bindSingletonFunction("test", "drawnColor", [this](const ItemPtr& item) {
            g_painter->clear(Color(0, 0, 0));
            item->draw(Point(16, 16), 1.0f, false);
            const OffscreenGl::Pixel centre = m_gl->pixel(32, 32);
            return std::vector<int>{centre[0], centre[1], centre[2]};
        });
        // A world server that sends the small test world to whoever logs in.
        g_lua.bindSingletonFunction("test", "startServer", [this] {
            GameTestServer::Options options;
            // A world that logs the character in and walks it where it is asked to.
            auto world = std::make_shared<TestWorld>();
            options.onLogin = [world](GameTestServer& server, const LoginPacket& login) {
                server.send(world->loginSequence(login.characterName));
            };
            options.onRequest = [world](GameTestServer& server, const ClientRequest& request) {
                for (const ServerMessage& answer : world->answerWalk(request))
                    server.send(answer);
            };
            m_server = std::make_unique<GameTestServer>(options);
            return static_cast<int>(m_server->port());
        });
        g_lua.bindSingletonFunction("test", "closeConnection", [this] { m_server->closeConnection(); });
        // What the client sent since the last call, as decoded requests in order; a debug report sent
        // now marks the end, so an action that sends nothing shows as nothing.
        g_lua.bindSingletonFunction("test", "takeRequests", [this] {
            const std::string marker = R"(sendDebugReport("end", "", "", ""))";
            g_game.debugReport("end", "", "", "");
            std::vector<std::string> requests;
            while (const auto request = m_server->nextRequest(2s, [] { Connection::poll(); })) {
                std::string text = describeRequest(*request);
                if (text == marker)
                    break;
                requests.push_back(std::move(text));
            }
            return requests;
        });
        // The server opens container `id` holding `count` items of the world's ground type.
        g_lua.bindSingletonFunction("test", "openContainer", [this](int id, int count) {
            ServerMessage m;
            const auto item = [&m](uint16_t itemId) { m.u16(itemId).u32(1).u8(0).u8(0).u16(0).u8(0).u32(0); };
            m.opcode(0x6E).u8(uint8_t(id));
            item(100);
            m.string("bag").position({100, 100, 7}).u8(8).u8(1).u8(0).u8(0).u8(1).u8(0).u8(0);
            m.u16(uint16_t(count)).u16(0).u8(uint8_t(count));
            for (int i = 0; i < count; ++i)
                item(100);
            m_server->send(m);
        });
        // One turn of the network and the dispatcher; the server runs on its own thread, so a turn
        // also gives it a moment.
        g_lua.bindSingletonFunction("test", "poll", [this] {
            Connection::poll();
            g_dispatcher.poll();
            m_worldDispatcher.poll();
            std::this_thread::sleep_for(1ms);
        });
        // Turns until the condition holds, at most 5000 of them; false when it never did.
        g_lua.loadBuffer("function test.pollUntil(condition) "
                         "  for _ = 1, 5000 do test.poll() if condition() then return true end end "
                         "  return false "
                         "end",
                         "test controls");
        g_lua.safeCall(0, 0);
    }

    /// Sizes made of the arguments, one decimal digit each.
    struct ArgumentPainter : WorldPainter
    {
        void drawThingType(const ThingType&, const ThingDraw&) override {}
        int getExactSize(const ThingType&, int layer, int x, int y, int z, int phase, FrameGroupType group) override
        {
            return ((((layer * 10 + x) * 10 + y) * 10 + z) * 10 + phase) * 10 + int(group);
        }
        void setOpacity(float) override {}
        void drawBoundingRect(const Rect&, int, const Color&) override {}
        void drawText(const std::string&, const std::string&, const Rect&, const Color&) override {}
    };

    std::unique_ptr<GameTestServer> m_server;
    ArgumentPainter m_painter;
    GraphicsWorldPainter m_graphicsPainter;
    TempDir m_writeDir;
    std::unique_ptr<OffscreenGl> m_gl;
    bool m_gameInitialized = false;
    ManualClock m_worldTime;
    EventDispatcher m_worldDispatcher{m_worldTime.clock()};
};

TEST_P(GameLuaApiScriptTest, Runs)
{
    runLuaScriptFile(VELMORA_CLIENT_LUAAPI_SCRIPTS, GetParam());
}

INSTANTIATE_TEST_SUITE_P(ClientLuaApi, GameLuaApiScriptTest,
                         ::testing::Values("globals", "outfit_colors", "things", "effects", "creatures", "local_player",
                                           "map_tile", "map_paths", "login", "recording", "game_actions", "registries",
                                           "playback", "readers", "shaders", "game_widgets", "minimap_widget",
                                           "map_widget"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
