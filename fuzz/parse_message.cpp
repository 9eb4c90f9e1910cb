// The game protocol's parse dispatcher over server messages in a row, as a logged-in game receives
// them: the local player known, a map description parsed, a container open, and scripts alive with
// handlers on every `g_game` event and an "onOpcode" handler that claims some records. Every input
// starts from the same freshly logged-in game, so that a finding replays alone.
//
// Beyond "no crash": no record reads outside its message, and after every message the map holds no
// tile outside the map's positions or away from its own square, no square more than ten things, and
// every creature a square lists stands on that square.

#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"
#include "client/luaapi/ClientLuaApi.h"
#include "client/world/Creature.h"
#include "client/world/LocalPlayer.h"
#include "client/world/Map.h"
#include "client/world/ThingTypeDefs.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/Tile.h"

#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/lua/LuaInterface.h"
#include "framework/luaapi/FrameworkLuaApiSegments.h"
#include "framework/net/Connection.h"
#include "framework/net/InputMessage.h"
#include "framework/resources/FileStream.h"
#include "support/DatWriter.h"
#include "support/FuzzInput.h"
#include "support/MessageFrames.h"
#include "support/ServerMessage.h"
#include "support/TestMap.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class AllSourcesView : public MapViewSink
{
public:
    void onTileUpdate(const Position&) override {}
    void onMapCenterChange(const Position&) override {}
};

constexpr uint32_t kPlayerId = 0x10000001;
constexpr WirePosition kCentre{100, 100, 7};

int64_t s_now = 0;

void advanceMillis(int64_t millis)
{
    s_now += millis * 1000;
    g_clock.update();
    g_dispatcher.poll();
}

/// Items 100 to 107 (ground, stackable, fluid container, plain, container, on top, on bottom,
/// splash), two creature types, an animated effect and a missile.
void loadThingTypes()
{
    DatWriter dat;
    dat.item().value(ThingAttrGround, 100).group({});
    dat.item().flag(ThingAttrStackable).group({});
    dat.item().flag(ThingAttrFluidContainer).group({});
    dat.item().group({});
    dat.item().flag(ThingAttrContainer).group({});
    dat.item().flag(ThingAttrOnTop).group({});
    dat.item().flag(ThingAttrOnBottom).group({});
    dat.item().flag(ThingAttrSplash).group({});
    dat.creature().group({});
    dat.creature().group({});
    dat.effect().group({.phases = 2, .durations = {{100, 100}, {100, 100}}});
    dat.missile().group({.patternX = 3, .patternY = 3});
    g_things.init();
    if (!g_things.loadDat(std::make_shared<FileStream>("Velmora.dat", dat.plain()), "Velmora.dat"))
        std::abort();
}

/// What scripts hold: a handler for every `g_game` event that reads what it is given the way modules
/// do (objects through their getters), one that logs out on the login error "leave", and the "onOpcode"
/// handler that each login puts on its protocol.
/// Records of opcode 0x32 (a module's own) and 0xB4 (text messages) go to the script first; it claims
/// those whose first byte is odd, having read that byte.
const char* const kScripts = R"(
-- Interpreted only: in a long run the leak checker takes buffers the compiler holds for leaks of ours.
if jit then jit.off() end
local probes = { 'getId', 'getName', 'getPosition', 'getCount', 'getThings', 'getItems', 'getTile',
                 'getHealthPercent', 'getContainerItem', 'getText', 'isRemoved' }
function touch(value, depth)
  local kind = type(value)
  if kind == 'userdata' and depth < 2 then
    for _, name in ipairs(probes) do
      pcall(function()
        local method = value[name]
        if type(method) == 'function' then touch(method(value), depth + 1) end
      end)
    end
  elseif kind == 'table' and depth < 2 then
    for _, entry in pairs(value) do touch(entry, depth + 1) end
  else
    tostring(value)
  end
end

local function onEvent(...)
  for i = 1, select('#', ...) do touch((select(i, ...)), 0) end
  touch(g_game.getLocalPlayer(), 1)
end
local meta = getmetatable(g_game) or {}
local fallback = meta.__index
meta.__index = function(table, name)
  if type(name) == 'string' and name:sub(1, 2) == 'on' then return onEvent end
  if type(fallback) == 'function' then return fallback(table, name) end
  if fallback then return fallback[name] end
end
setmetatable(g_game, meta)
-- A module that leaves the game from inside the message when the server says so.
rawset(g_game, 'onLoginError', function(message)
  onEvent(message)
  if message == 'leave' then g_game.forceLogout() end
end)

function listenToOpcodes(protocol)
  protocol.onOpcode = function(self, opcode, msg)
    local first = msg:getU8()
    touch(g_game.getLocalPlayer(), 1)
    return first % 2 == 1
  end
end
)";

void startScripts()
{
    g_lua.init();
    // Of the framework, what the game's objects and the protocol's messages need; the window, the UI
    // and the rest of the graphical application stay out of the target.
    luaapi::registerNetwork(g_lua);
    registerClientLuaApi();
    g_lua.loadBuffer(kScripts, "parse_message handlers");
    g_lua.safeCall(0, 0);
    ProtocolGame::setLuaOpcode(0x32, true);
    ProtocolGame::setLuaOpcode(0xB4, true);
}

/// The messages that log the character in: login, game entry, a map with things and creatures around
/// it (one square a thing short of full), a container opened, the player's statistics.
const std::string& loginMessage()
{
    static const std::string bytes = [] {
        TestMap map;
        map.fillFloor(kCentre, 100);
        CreatureRecord player;
        player.id = kPlayerId;
        player.name = "Knight";
        map.addCreature(kCentre, player);
        map.addItem({101, 100, 7}, 103);
        map.addItem({102, 100, 7}, 101, 25);
        map.addItem({99, 100, 7}, 104);
        map.addItem({99, 101, 7}, 106);
        map.addItem({100, 101, 7}, 102, 3);
        map.addItem({101, 101, 6}, 105);
        for (int i = 0; i < 8; ++i)
            map.addItem({102, 102, 7}, 103);
        CreatureRecord rat, npc;
        rat.id = 0x40000001;
        rat.type = 1;
        rat.name = "rat";
        rat.speed = 100;
        map.addCreature({103, 102, 7}, rat);
        npc.id = 0x80000001;
        npc.type = 2;
        npc.name = "sam";
        map.addCreature({97, 98, 7}, npc);

        ServerMessage m;
        m.login(kPlayerId).enterGame().mapDescription(kCentre, map);
        // Container 0: a bag of three items, one of them a container itself.
        const auto item = [&m](uint16_t id, uint32_t count) { m.u16(id).u32(count).u8(0).u8(0).u16(0).u8(0).u32(0); };
        m.opcode(0x6E).u8(0);
        item(104, 1);
        m.string("bag").position({100, 100, 7}).u8(8).u8(1).u8(0).u8(0).u8(1).u8(0).u8(0);
        m.u16(3).u16(0).u8(3);
        item(101, 10);
        item(103, 1);
        item(104, 1);
        m.playerStats({});
        return m.bytes();
    }();
    return bytes;
}

InputMessagePtr messageOf(const std::string& bytes)
{
    auto message = std::make_shared<InputMessage>();
    message->setBuffer(bytes);
    return message;
}

void parse(const std::shared_ptr<ProtocolGame>& protocol, const std::string& bytes)
{
    const InputMessagePtr message = messageOf(bytes);
    protocol->parseMessage(message);
    if (message->getReadSize() < 0 || message->getUnreadSize() < 0)
        std::abort();
}

/// A game as after a login. The connection is left unpolled, so it never reaches a server: what the
/// game sends goes nowhere, and only the messages given here arrive.
void logIn()
{
    g_game.loginWorld("fuzz", "fuzz", "World", "127.0.0.1", 7171, "Knight");
    const std::shared_ptr<ProtocolGame> protocol = g_game.getProtocolGame();
    if (!protocol)
        std::abort();
    protocol->setLocalPlayer(g_game.getLocalPlayer());
    g_lua.getGlobal("listenToOpcodes");
    g_lua.pushObject(protocol);
    g_lua.safeCall(1, 0);
    parse(protocol, loginMessage());
    advanceMillis(0);
    if (!g_game.isOnline() || !g_game.getLocalPlayer()->isKnown())
        std::abort();
}

/// Ends the game and runs out whatever it left pending, so that the next input starts afresh.
void logOut()
{
    g_game.processDisconnect();
    // The closed connection's pending steps end here, as aborted.
    Connection::poll();
    g_map.clean();
    for (int i = 0; i < 3; ++i)
        advanceMillis(3'600'000);
}

/// Gives back what the process set up once, so that the leak checker of the replay sees only what an
/// input left behind.
void tearDown()
{
    g_game.terminate();
    g_lua.closeLuaState();
    g_map.terminate();
    g_map.setMapView(nullptr);
    g_things.terminate();
    Connection::poll();
}

void setUp()
{
    // Every timed thing of the world and the game runs on the process-wide clock; here it is driven.
    g_clock = Clock([] { return s_now; });
    s_now = 1'000'000;
    g_clock.update();
    loadThingTypes();
    g_map.init();
    g_map.setMapView(std::make_shared<AllSourcesView>());
    g_game.init();
    startScripts();
    // A first game makes what is made on first use (the scripts' class tables among them); the tear-down,
    // registered after it, then runs before their exit handlers.
    logIn();
    logOut();
    std::atexit(tearDown);
}

void checkMap()
{
    for (const TilePtr& tile : g_map.getTiles()) {
        const Position& position = tile->getPosition();
        if (!position.isMapPosition() || g_map.getTile(position) != tile)
            std::abort();
        const TileStack& things = tile->getThings();
        if (things.size() > 10)
            std::abort();
        for (const ThingPtr& thing : things)
            if (!thing || (thing->isCreature() && thing->getPosition() != position))
                std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (setUp(), true);
    (void)ready;

    logIn();
    FuzzInput input(data, size);
    while (!input.empty()) {
        const uint8_t steps = input.u8();
        std::string bytes = input.bytes(input.u16());
        bytes.resize(std::min<size_t>(bytes.size(), InputMessage::BUFFER_MAXSIZE - InputMessage::MAX_HEADER_SIZE));
        advanceMillis(int64_t(steps) * messageframes::kStepMillis);
        const std::shared_ptr<ProtocolGame> protocol = g_game.getProtocolGame();
        if (!protocol)
            break;
        parse(protocol, bytes);
        advanceMillis(0);
        checkMap();
    }
    logOut();
    return 0;
}
