#pragma once

#include "GameTestSupport.h"

#include "client/world/Item.h"
#include "client/world/Map.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/Tile.h"
#include "client/world/WorldSeams.h"
#include "client/world/WorldTime.h"

#include "framework/resources/FileStream.h"
#include "support/DatWriter.h"
#include "support/ServerMessage.h"
#include "support/TestMap.h"

#include <gtest/gtest.h>

#include <memory>

/// The world that the tests of the world messages share: its thing types, the map the server first
/// sends, and the map and timed things on a driven clock.
namespace worldtest {

namespace ids {
constexpr uint16_t Ground = 100;
constexpr uint16_t Stackable = 101;
constexpr uint16_t Plain = 102;
constexpr uint16_t Fluid = 103;
constexpr uint16_t LastItem = 104;
constexpr uint16_t Effect = 1; ///< 2 phases of 300 ms
constexpr uint16_t Missile = 1;
constexpr uint32_t Player = 0x10000001;
constexpr uint32_t Monster = 0x40000001;
} // namespace ids

inline const WirePosition kCentre{100, 100, 7};

class MapViewStub : public MapViewSink
{
public:
    void onTileUpdate(const Position&) override {}
    void onMapCenterChange(const Position&) override {}
    bool isDrawingEffectSource(int source) const override { return source != hiddenSource; }
    int hiddenSource = -1;
};

/// Items 100 to 104 (ground, stackable, plain, fluid container, plain), two creature types, an effect
/// and a missile.
inline bool loadThingTypes()
{
    g_things.init();
    DatWriter dat;
    dat.item().value(0, 100).group({});                 // 100 ground
    dat.item().flag(ThingAttrStackable).group({});      // 101
    dat.item().group({});                               // 102
    dat.item().flag(ThingAttrFluidContainer).group({}); // 103
    dat.item().group({});                               // 104
    dat.creature().group({});
    dat.creature().group({});
    dat.effect().group({.phases = 2, .durations = {{300, 300}, {300, 300}}});
    dat.missile().group({.patternX = 3, .patternY = 3});
    return g_things.loadDat(std::make_shared<FileStream>("Velmora.dat", dat.plain()), "Velmora.dat");
}

/// Ground under every square of floor 7, a sword on (101, 100), coins on (102, 100), the player on the
/// centre and a monster at (103, 102).
inline TestMap startingMap()
{
    TestMap map;
    map.fillFloor(kCentre, ids::Ground);
    map.addItem({101, 100, 7}, ids::Plain, 77);
    map.addItem({102, 100, 7}, ids::Stackable, 25);
    map.addCreature(kCentre, CreatureRecord{.id = ids::Player, .type = 0, .name = "knight"});
    map.addCreature({103, 102, 7}, CreatureRecord{.id = ids::Monster, .type = 1, .name = "rat", .speed = 100});
    return map;
}

/// Checks that the map holds exactly the squares and stacks of the starting map around its centre.
inline void expectStartingSquares()
{
    EXPECT_EQ(g_map.getCentralPosition(), Position(100, 100, 7));
    EXPECT_EQ(g_map.getTiles(7).size(), 22u * 18u);
    EXPECT_EQ(g_map.getTiles().size(), 22u * 18u) << "the floors above came empty";

    const TilePtr& swordTile = g_map.getTile(Position(101, 100, 7));
    ASSERT_TRUE(swordTile);
    ASSERT_EQ(swordTile->getThingCount(), 2);
    EXPECT_EQ(swordTile->getThing(0)->getId(), ids::Ground);
    EXPECT_EQ(swordTile->getThing(1)->getId(), ids::Plain);
    // A plain item ignores the count the wire carries; a stackable one keeps it.
    EXPECT_EQ(std::static_pointer_cast<Item>(swordTile->getThing(1))->getCountOrSubType(), 1);
    const TilePtr& coinTile = g_map.getTile(Position(102, 100, 7));
    ASSERT_TRUE(coinTile);
    ASSERT_EQ(coinTile->getThingCount(), 2);
    EXPECT_EQ(std::static_pointer_cast<Item>(coinTile->getThing(1))->getCountOrSubType(), 25);
}

/// Puts the world's timed things on the harness's clock and attaches the view to a fresh map. Creatures
/// made afterwards step on the driven dispatcher.
inline void openWorld(gametest::GameHarness& harness, const MapViewSinkPtr& view)
{
    harness.clock.setMicros(1'000'000);
    world::setTimeSource(&harness.clock.clock(), &harness.dispatcher);
    g_map.init();
    g_map.setMapView(view);
}

/// Runs out what is pending, empties the map and gives back the process-wide clock and thing types.
inline void closeWorld(gametest::GameHarness& harness)
{
    for (int i = 0; i < 10; ++i)
        harness.advance(60000);
    g_map.terminate();
    g_map.setMapView(nullptr);
    g_map.setCentralPosition(Position());
    // The creatures' deferred steps hold them until they run.
    harness.advance(1000);
    world::setTimeSource(nullptr, nullptr);
    g_things.terminate();
}

} // namespace worldtest
