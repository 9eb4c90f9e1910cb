#pragma once

#include "WorldFixture.h"

#include "client/world/Creature.h"
#include "client/world/Item.h"
#include "client/world/Map.h"
#include "client/world/StaticText.h"
#include "client/world/Tile.h"
#include "client/world/WorldHooks.h"
#include "client/world/WorldSeams.h"

#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/lua/LuaInterface.h"

#include "support/DatWriter.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// The item types of the test data file, by client id.
namespace ids {
enum : uint16_t
{
    Ground = 100,         ///< ground of speed 150, minimap colour 12, elevation 3
    Border = 101,         ///< border, minimap colour 30
    Bottom = 102,         ///< bottom item, blocks projectiles
    Top = 103,            ///< top item
    Common = 104,         ///< plain item
    Other = 105,          ///< plain item
    Fixed = 106,          ///< plain, not moveable
    Splash = 107,         ///< splash, fluid patterns 4 x 2
    Wall = 108,           ///< plain, blocks projectiles
    Blocking = 109,       ///< plain, not walkable, not pathable
    Raised = 110,         ///< plain with elevation 10
    Coins = 111,          ///< stackable with patterns 4 x 2
    Flask = 112,          ///< fluid container with patterns 4 x 4
    Lamp = 113,           ///< hangable with pattern x 3
    HookSouth = 114,      ///< plain with a south hook
    HookEast = 115,       ///< plain with an east hook
    GroundTop = 116,      ///< ground and top item at once
    Torch = 117,          ///< plain with 4 asynchronous phases
    Patterned = 118,      ///< plain with patterns 2 x 3 x 1
    FullGround = 119,     ///< full ground
    Glass = 120,          ///< translucent plain
    Lever = 121,          ///< plain, force use
    Decor = 122,          ///< plain, ignore look
    Rope = 123,           ///< hangable with pattern x 1
    Lantern = 124,        ///< plain, gives light
    DontHideGround = 125, ///< ground that never hides the floor below
    Big = 126,            ///< plain of 2 x 2 tiles
};
} // namespace ids

/// Creature types: 1 plain. Effect types: 1 top effect, 2 plain.
inline DatWriter testDat()
{
    DatWriter dat;
    dat.item().value(0, 150).value(29, 12).value(26, 3).group({});
    dat.item().flag(1).value(29, 30).group({});
    dat.item().flag(2).flag(14).group({});
    dat.item().flag(3).group({});
    dat.item().group({});
    dat.item().group({});
    dat.item().flag(13).group({});
    dat.item().flag(11).group({.patternX = 4, .patternY = 2});
    dat.item().flag(14).group({});
    dat.item().flag(12).flag(15).group({});
    dat.item().value(26, 10).group({});
    dat.item().flag(5).group({.patternX = 4, .patternY = 2});
    dat.item().flag(10).group({.patternX = 4, .patternY = 4});
    dat.item().flag(18).group({.patternX = 3});
    dat.item().flag(19).group({});
    dat.item().flag(20).group({});
    dat.item().value(0, 100).flag(3).group({});
    dat.item().group({.phases = 4, .durations = {{100, 100}, {100, 100}, {100, 100}, {100, 100}}});
    dat.item().group({.patternX = 2, .patternY = 3});
    dat.item().value(0, 100).flag(31).group({});
    dat.item().flag(24).group({});
    dat.item().flag(6).group({});
    dat.item().flag(32).group({});
    dat.item().flag(18).group({});
    dat.item().light(5, 200).group({});
    dat.item().value(0, 100).flag(23).group({});
    dat.item().group({.width = 2, .height = 2});
    dat.creature().group({});
    dat.effect().flag(38).group({});
    dat.effect().group({});
    return dat;
}

/// A creature whose blocking state the test sets.
class TestCreature : public Creature
{
public:
    explicit TestCreature(uint32_t id = 0, bool player = false) : m_player(player) { setId(id); }
    bool isPlayer() const override { return m_player; }
    /// Invisibility is the outfit of effect 13.
    void setInvisible(bool invisible)
    {
        m_outfit.setCategory(invisible ? ThingCategoryEffect : ThingCategoryCreature);
        m_outfit.setAuxId(invisible ? 13 : 0);
    }
    int appeared = 0;
    int disappeared = 0;
    void onAppear() override { ++appeared; }
    void onDisappear() override { ++disappeared; }

private:
    bool m_player;
};

class TestLocalPlayer : public TestCreature
{
public:
    explicit TestLocalPlayer(uint32_t id) : TestCreature(id, true) {}
    bool isLocalPlayer() const override { return true; }
};

/// A magic effect of effect type `type`.
class TestEffect : public Thing
{
public:
    explicit TestEffect(uint16_t type) : m_type(type) {}
    bool isEffect() const override { return true; }
    ThingType* rawGetThingType() const override { return g_things.getThingType(m_type, ThingCategoryEffect).get(); }

private:
    uint16_t m_type;
};

/// A missile or animated text: only its kind matters to the map.
class TestFlyingThing : public Thing
{
public:
    explicit TestFlyingThing(bool missile) : m_missile(missile) {}
    bool isMissile() const override { return m_missile; }
    bool isAnimatedText() const override { return !m_missile; }

private:
    bool m_missile;
};

/// The game side of the world, as a test sets it.
class TestHooks : public WorldHooks
{
public:
    CreaturePtr getLocalPlayer() const override { return player; }
    Position getLocalPlayerReferencePosition() const override { return reference; }
    ContainerPtr getContainer(int id) const override
    {
        askedContainers.push_back(id);
        return nullptr;
    }
    bool isTileThingLuaCallbackEnabled() const override { return tileEvents; }

    CreaturePtr player;
    Position reference;
    bool tileEvents = false;
    mutable std::vector<int> askedContainers;
};

/// Records what the map tells the map view and the minimap.
class NotificationRecorder : public MapViewSink, public MinimapSink
{
public:
    void onTileUpdate(const Position& pos) override { viewUpdates.push_back(pos); }
    void onMapCenterChange(const Position& pos) override { centerChanges.push_back(pos); }
    void updateTile(const Position& pos, const TilePtr&) override { minimapUpdates.push_back(pos); }
    bool isNotPathable(const Position& pos) const override { return pos == notPathable; }

    std::vector<Position> viewUpdates;
    std::vector<Position> centerChanges;
    std::vector<Position> minimapUpdates;
    Position notPathable;
};

/// Records what the world draws and measures.
class PainterRecorder : public WorldPainter
{
public:
    struct Text
    {
        std::string text;
        Rect rect;
        Color color;
    };
    struct Outline
    {
        Rect rect;
        int width = 0;
        Color color;
    };

    void drawThingType(const ThingType& type, const ThingDraw& draw) override
    {
        things.push_back({type.getId(), draw});
    }
    int getExactSize(const ThingType&, int, int xPattern, int yPattern, int zPattern, int phase,
                     FrameGroupType) override
    {
        return 1000 * xPattern + 100 * yPattern + 10 * zPattern + phase;
    }
    void setOpacity(float value) override { opacity = value; }
    void drawBoundingRect(const Rect& rect, int width, const Color& color) override
    {
        outlines.push_back({rect, width, color});
    }
    void drawText(const std::string& text, const std::string&, const Rect& rect, const Color& color) override
    {
        texts.push_back({text, rect, color});
    }

    std::vector<std::pair<uint16_t, ThingDraw>> things;
    std::vector<Outline> outlines;
    std::vector<Text> texts;
    float opacity = 1.0f;
};

/// The test data file loaded, a driven frame clock, the hooks installed and a clean map.
class MapTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        g_clock = Clock([this] { return m_now; });
        g_clock.update();
        put("Velmora.dat", testDat().bytes());
        ASSERT_TRUE(g_things.loadDat("/Velmora"));
        setWorldHooks(&m_hooks);
        g_map.init();
    }

    void TearDown() override
    {
        // Runs out what tests left scheduled: pending events hold their objects.
        for (int i = 0; i < 20; ++i)
            advance(60000);
        g_map.terminate();
        g_map.setMinimap(nullptr);
        g_map.setCentralPosition(Position());
        g_dispatcher.poll();
        setWorldHooks(nullptr);
        WorldTest::TearDown();
        g_clock = Clock();
    }

    /// Moves the frame clock and runs what fell due.
    void advance(int64_t ms)
    {
        m_now += ms * 1000;
        g_clock.update();
        g_dispatcher.poll();
    }
    void setMillis(int64_t ms)
    {
        m_now = ms * 1000;
        g_clock.update();
    }

    /// A Lua state with the world classes registered, for tests of events.
    void startLua()
    {
        g_lua.init();
        g_lua.registerClass<Thing>();
        g_lua.registerClass<Item, Thing>();
        g_lua.registerClass<StaticText, Thing>();
        g_lua.registerClass<Creature, Thing>();
        g_lua.registerClass<TestCreature, Creature>();
        g_lua.registerClass<TestFlyingThing, Thing>();
        g_lua.registerClass<Tile>();
    }
    /// Runs a chunk; its first result as a string.
    std::string lua(const std::string& code)
    {
        g_lua.loadBuffer(code, "test");
        const int count = g_lua.safeCall(0, -1);
        std::string result = count > 0 ? g_lua.popValue<std::string>() : std::string();
        g_lua.pop(count > 0 ? count - 1 : 0);
        return result;
    }

    static ItemPtr item(uint16_t id) { return Item::create(id); }

    TestHooks m_hooks;
    int64_t m_now = 0;
};
