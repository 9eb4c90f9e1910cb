/*
 * Checks how a map tile orders what is put on it, answers queries about it and reports changes.
 * The tests take tiles from the global map, fill them through addThing and compare the resulting
 * stack, the query answers and the counters kept by test creatures, Lua handlers or a recording
 * map view. Since the map and the Lua state are shared globals, a test must publish its tile to
 * Lua before running a script that names it, and a recording view is taken off the map when its
 * test is done. Time-dependent tests move the clock with advance() instead of waiting.
 */
#include "MapFixture.h"

#include "framework/lua/LuaBinder.h"

#include <gmock/gmock.h>

namespace {

using TileTest = MapTest;

// Floor 7 matters to the translucency checks: glass here lights the tile on floor 8, while glass
// on floor 6 lights nothing below. Moving this position to another floor would change what they
// test.
const Position kPos(100, 100, 7);

// Adds the things in list order with stack position -1, which applies the priority rule. The stack
// can therefore differ from the list: {ground, border, a, b, creature} becomes ground, border,
// creature, b, a. A test that needs several tiles at once must pass distinct positions.
TilePtr tileWith(const std::vector<ThingPtr>& things, const Position& pos = kPos)
{
    TilePtr tile = g_map.createTile(pos);
    for (const ThingPtr& thing : things)
        tile->addThing(thing, -1);
    return tile;
}

// Copies the stack into a vector, so it can be compared with a list and stays as a snapshot when
// the tile changes later. The two iterators must come from one container, so this relies on
// getThings() handing out a reference and not a fresh copy.
std::vector<ThingPtr> stackOf(const Tile& tile)
{
    return {tile.getThings().begin(), tile.getThings().end()};
}

// Ground comes first, then borders, top items, creatures and common items. A newer common item
// goes below the older ones in index, so b, added after a, stands at 3 and a at 4.
TEST_F(TileTest, StackOrderFollowsPrioritiesWithCommonItemsNewestFirst)
{
    ItemPtr ground = item(ids::Ground), border = item(ids::Border), a = item(ids::Common), b = item(ids::Other);
    auto creature = std::make_shared<TestCreature>(1);
    TilePtr tile = tileWith({ground, border, a, b, creature});
    EXPECT_EQ(stackOf(*tile), (std::vector<ThingPtr>{ground, border, creature, b, a}));
    EXPECT_EQ(tile->getTopThing(), b);
    EXPECT_EQ(tile->getTopCreature(), creature);
    EXPECT_EQ(tile->getCreatures(), CreatureVector{creature});
    EXPECT_EQ(creature->appeared, 1);
    EXPECT_EQ(a->getPosition(), kPos);

    // -2 puts a common item under the whole pile; 3 is an index; 255 is the priority rule.
    ItemPtr under = item(ids::Common), indexed = item(ids::Common), ruled = item(ids::Common);
    // The stack holds five things at indexes 0 to 4, so -2 appends at 5. Then index 3 is taken
    // literally, and 255 also yields 3 because that is where the common items start, just after
    // the creature. The top item lands at 2, between border and creature.
    tile->addThing(under, -2);
    EXPECT_EQ(tile->getThingStackPos(under), 5);
    tile->addThing(indexed, 3);
    EXPECT_EQ(tile->getThingStackPos(indexed), 3);
    tile->addThing(ruled, 255);
    EXPECT_EQ(tile->getThingStackPos(ruled), 3);
    ItemPtr top = item(ids::Top);
    tile->addThing(top, 255);
    EXPECT_EQ(tile->getThingStackPos(top), 2);

    // An index past the end is clamped: with one thing on the tile, asking for 3 appends at 1 and
    // leaves no gap.
    TilePtr single = tileWith({item(ids::Ground)}, Position(1, 1, 7));
    ItemPtr beyond = item(ids::Common);
    single->addThing(beyond, 3);
    EXPECT_EQ(single->getThingStackPos(beyond), 1);
}

// A tile holds ten things. Each common item enters at index 0 here, as there is no ground, so
// after ten adds the first one is at index 9. The eleventh shifts it to index 10, where it is
// dropped, giving eleven add events and one remove event.
TEST_F(TileTest, TheEleventhThingPushesOutIndexTen)
{
    startLua();
    m_hooks.tileEvents = true;
    TilePtr tile = g_map.createTile(kPos);
    // The handlers are fields on this tile's Lua object, so the tile must be a global before the
    // script runs. Installing them before the first add lets the count start at zero.
    g_lua.pushObject(tile);
    g_lua.setGlobal("tile");
    lua("adds = 0 removes = 0 "
        "tile.onAddThing = function(t, thing) adds = adds + 1 end "
        "tile.onRemoveThing = function(t, thing) removes = removes + 1 lastRemoved = thing end");

    std::vector<ItemPtr> items;
    for (int i = 0; i < 10; ++i) {
        items.push_back(item(ids::Common));
        tile->addThing(items.back(), -1);
    }
    ItemPtr eleventh = item(ids::Other);
    tile->addThing(eleventh, -1);
    EXPECT_EQ(tile->getThings().size(), 10u);
    EXPECT_EQ(tile->getThing(0), eleventh);
    EXPECT_FALSE(tile->hasThing(items.front())) << "the oldest common item ends at index 10";
    // Pushing the same item again must give a Lua value equal to the one the handler stored, since
    // the script compares the two with ==.
    g_lua.pushObject(items.front());
    g_lua.setGlobal("oldest");
    EXPECT_EQ(lua("return tostring(adds) .. ' ' .. tostring(removes) .. ' ' .. tostring(lastRemoved == oldest)"),
              "11 1 true");

    // With ten things the valid indexes are 0 to 9. Either side of that range answers null instead
    // of reading outside the stack.
    EXPECT_EQ(tile->getThing(-1), nullptr);
    EXPECT_EQ(tile->getThing(10), nullptr);
    m_hooks.tileEvents = false;
}

// When the newcomer's own place would be index 10 it would be the thing to drop, so the add must
// have no effect at all: no stack change, no creature entry, no new position, no event and no
// appear or disappear call.
TEST_F(TileTest, AThingThatAFullStackWouldPushStraightOffIsNeitherAddedNorAnnounced)
{
    startLua();
    m_hooks.tileEvents = true;
    struct Case
    {
        const char* name;
        ThingPtr newcomer;
        // Handed to addThing as it stands: -1 and 255 apply the priority rule, 10 is a literal
        // index. All three lead to index 10 on a full stack.
        int stackPos;
    };
    // Kept outside the table as well, so its appear and disappear counters can be read after the
    // loop.
    auto creature = std::make_shared<TestCreature>(7);
    const Case cases[] = {
        {"a creature stepping onto ground and nine top items", creature, -1},
        {"an item at index 10", item(ids::Common), 10},
        {"a top item after the others", item(ids::Top), 255},
    };
    // Gives each case its own tile, at x 100, 101 and 102, so no case meets the stack of another.
    int x = 100;
    for (const Case& c : cases) {
        // One ground and nine top items make exactly ten. Unlike common items, top items keep the
        // order in which they were added, which is why the finished stack can be compared with
        // this list directly.
        std::vector<ThingPtr> full{item(ids::Ground)};
        for (int i = 0; i < 9; ++i)
            full.push_back(item(ids::Top));
        TilePtr tile = tileWith(full, Position(x++, 100, 7));
        // The handlers go on after the tile is filled, so the event count covers the newcomer
        // alone.
        g_lua.pushObject(tile);
        g_lua.setGlobal("tile");
        lua("events = 0 "
            "tile.onAddThing = function() events = events + 1 end "
            "tile.onRemoveThing = function() events = events + 1 end");

        tile->addThing(c.newcomer, c.stackPos);
        EXPECT_EQ(stackOf(*tile), full) << c.name;
        EXPECT_TRUE(tile->getCreatures().empty()) << c.name;
        EXPECT_NE(c.newcomer->getPosition(), tile->getPosition()) << c.name;
        EXPECT_EQ(lua("return tostring(events)"), "0") << c.name;
    }
    EXPECT_EQ(creature->appeared, 0);
    EXPECT_EQ(creature->disappeared, 0);
    m_hooks.tileEvents = false;
}

// clean() must work on what lay on the tile when it was called. The handler returns a as soon as
// it is removed, so a loop running until the stack is empty would remove and re-add it without
// end. Ground and b go, and the returned a is left.
TEST_F(TileTest, CleaningTakesWhatLayThereEvenWhenAHandlerPutsThingsBack)
{
    startLua();
    m_hooks.tileEvents = true;
    ItemPtr ground = item(ids::Ground), a = item(ids::Common), b = item(ids::Other);
    TilePtr tile = tileWith({ground, a, b});
    g_lua.pushObject(tile);
    g_lua.setGlobal("tile");
    g_lua.pushObject(a);
    g_lua.setGlobal("a");
    // The closure refers to this test's local variables, so it may run only while the test body is
    // still active.
    g_lua.bindGlobalFunction("putBack", [&tile, &a] { tile->addThing(a, -1); });
    lua("tile.onRemoveThing = function(t, thing) if thing == a then putBack() end end");

    tile->clean();
    EXPECT_EQ(stackOf(*tile), std::vector<ThingPtr>{a});
    m_hooks.tileEvents = false;
}

// The return value tells whether the thing was on the tile, but the disappear call does not depend
// on it: the stranger's counter rises to 1 although the answer is false. Code that calls
// removeThing cannot take false to mean that nothing happened. Null simply answers false.
TEST_F(TileTest, RemovingAForeignThingAnswersFalseYetCallsItsDisappear)
{
    TilePtr tile = tileWith({item(ids::Ground)});
    auto stranger = std::make_shared<TestCreature>(3);
    EXPECT_FALSE(tile->removeThing(stranger));
    EXPECT_EQ(stranger->disappeared, 1);
    EXPECT_EQ(tile->getThingStackPos(stranger), -1);
    EXPECT_FALSE(tile->removeThing(nullptr));

    auto creature = std::make_shared<TestCreature>(4);
    tile->addThing(creature, -1);
    EXPECT_TRUE(tile->removeThing(creature));
    EXPECT_TRUE(tile->getCreatures().empty());
}

// Effects live in a list of their own. Those built with 1 are put at the front, so the later top2
// precedes top1, and the plain one stays behind both.
TEST_F(TileTest, EffectsStayOutOfTheStackAndTopEffectsGoFirst)
{
    TilePtr tile = tileWith({item(ids::Ground)});
    auto plain = std::make_shared<TestEffect>(2), top1 = std::make_shared<TestEffect>(1),
         top2 = std::make_shared<TestEffect>(1);
    tile->addThing(plain, -1);
    tile->addThing(top1, -1);
    tile->addThing(top2, -1);
    EXPECT_EQ(tile->getEffects(), (ThingList{top2, top1, plain}));
    EXPECT_EQ(tile->getThings().size(), 1u);
    // The count covers both lists: one ground in the stack plus three effects.
    EXPECT_EQ(tile->getThingCount(), 4);

    // Cleaning empties the stack but leaves the effects. The tile then counts as empty, yet with
    // two effects remaining after plain is removed it is still not erasable.
    tile->clean();
    EXPECT_TRUE(tile->isEmpty());
    EXPECT_EQ(tile->getEffects().size(), 3u);
    EXPECT_TRUE(tile->removeThing(plain));
    EXPECT_FALSE(tile->isErasable());
}

TEST_F(TileTest, TopThingQueries)
{
    auto creature = std::make_shared<TestCreature>(1);
    ItemPtr ground = item(ids::Ground), fixed = item(ids::Fixed), splash = item(ids::Splash), lever = item(ids::Lever),
            decor = item(ids::Decor), top = item(ids::Top), common = item(ids::Common);

    EXPECT_EQ(g_map.createTile(Position(1, 1, 7))->getTopThing(), nullptr);

    // The fixed item cannot be the one to move, so the query falls to the ground under it. The
    // splash below is passed over in the same way by both use queries.
    TilePtr moveTile = tileWith({ground, fixed}, Position(1, 1, 7));
    EXPECT_EQ(moveTile->getTopMoveThing(), ground);

    TilePtr splashTile = tileWith({item(ids::Ground), splash}, Position(2, 1, 7));
    EXPECT_EQ(splashTile->getTopMultiUseThing(), splashTile->getThing(0));
    EXPECT_EQ(splashTile->getTopUseThing(), splashTile->getThing(0));

    // One stack splits the five queries: the top, use and move queries give the common item, while
    // look and multi-use give the creature. Changing a rule for one query must not shift the
    // others.
    TilePtr busy = tileWith({item(ids::Ground), top, creature, decor, common}, Position(3, 1, 7));
    EXPECT_EQ(busy->getTopThing(), common);
    EXPECT_EQ(busy->getTopLookThing(), creature) << "creatures are plain to the look rule";
    EXPECT_EQ(busy->getTopUseThing(), common);
    EXPECT_EQ(busy->getTopMultiUseThing(), creature);
    EXPECT_EQ(busy->getTopMoveThing(), common);

    TilePtr forced = tileWith({item(ids::Ground), lever, item(ids::Common)}, Position(4, 1, 7));
    EXPECT_EQ(forced->getTopUseThing(), forced->getThing(1));
    EXPECT_EQ(forced->getTopMultiUseThing(), lever);

    TilePtr onlyCreature = tileWith({item(ids::Ground), std::make_shared<TestCreature>(2)}, Position(5, 1, 7));
    EXPECT_EQ(onlyCreature->getTopThing(), onlyCreature->getThing(1)) << "no plain item: the last thing";
    EXPECT_EQ(onlyCreature->getTopMoveThing(), onlyCreature->getThing(1));
}

// Another creature is preferred to the local player, who is returned once alone. Creatures walking
// across the tile are kept apart from the stack and count only when the argument is true.
TEST_F(TileTest, TopCreaturePrefersOthersThenThePlayerThenWalkers)
{
    auto player = std::make_shared<TestLocalPlayer>(1);
    auto other = std::make_shared<TestCreature>(2);
    TilePtr tile = tileWith({item(ids::Ground), player, other});
    EXPECT_EQ(tile->getTopCreature(), other);
    tile->removeThing(other);
    EXPECT_EQ(tile->getTopCreature(true), player);

    TilePtr empty = tileWith({item(ids::Ground)}, Position(5, 5, 7));
    auto walker = std::make_shared<TestCreature>(3);
    EXPECT_EQ(empty->getTopCreature(true), nullptr);
    empty->addWalkingCreature(walker);
    EXPECT_EQ(empty->getTopCreature(false), nullptr);
    EXPECT_EQ(empty->getTopCreature(true), walker);
    // The second removal is deliberate: taking off a walker that is no longer listed must do
    // nothing.
    empty->removeWalkingCreature(walker);
    empty->removeWalkingCreature(walker);
    EXPECT_TRUE(empty->getWalkingCreatures().empty());
}

// Without ground a tile is not walkable, and a blocking item stops walking whichever argument is
// given. Creatures matter only when they are not ignored.
TEST_F(TileTest, Walkability)
{
    const auto creature = [](bool passable, uint8_t type, bool invisible, bool player) {
        auto c = std::make_shared<TestCreature>(9, player);
        c->setPassable(passable);
        c->setType(type);
        c->setInvisible(invisible);
        return c;
    };
    // Each row gives the expected answers of isWalkable(false) and isWalkable(true). Among the
    // creature rows, being passable, being an invisible monster or having type 5 lets others
    // through. The invisible player still blocks; that row differs from the invisible monster in
    // both type and player flag, so it does not tell which of the two decides.
    const struct
    {
        const char* name;
        std::vector<ThingPtr> things;
        bool walkable;
        bool ignoringCreatures;
    } cases[] = {
        {"empty", {}, false, false},
        {"no ground", {item(ids::Common)}, false, false},
        {"ground", {item(ids::Ground)}, true, true},
        {"not walkable", {item(ids::Ground), item(ids::Blocking)}, false, false},
        {"monster", {item(ids::Ground), creature(false, 1, false, false)}, false, true},
        {"passable", {item(ids::Ground), creature(true, 1, false, false)}, true, true},
        {"invisible monster", {item(ids::Ground), creature(false, 1, true, false)}, true, true},
        {"invisible player", {item(ids::Ground), creature(false, 0, true, true)}, false, true},
        {"type 5", {item(ids::Ground), creature(false, 5, false, false)}, true, true},
    };
    int x = 10;
    for (const auto& c : cases) {
        TilePtr tile = tileWith(c.things, Position(x++, 10, 7));
        EXPECT_EQ(tile->isWalkable(false), c.walkable) << c.name;
        EXPECT_EQ(tile->isWalkable(true), c.ignoringCreatures) << c.name;
    }
    // This query is not the opposite of isWalkable: a passable creature of type 1 leaves the tile
    // walkable in the table above, yet it counts as blocking here. Type 5 does not count.
    TilePtr blocked = tileWith({item(ids::Ground), creature(true, 1, false, false)}, Position(1, 2, 7));
    EXPECT_TRUE(blocked->hasBlockingCreature());
    EXPECT_FALSE(
        tileWith({item(ids::Ground), creature(true, 5, false, false)}, Position(2, 2, 7))->hasBlockingCreature());
}

TEST_F(TileTest, PlainFlagQueries)
{
    TilePtr wall = tileWith({item(ids::Ground), item(ids::Wall), item(ids::Blocking)});
    EXPECT_FALSE(wall->isLookPossible());
    EXPECT_FALSE(wall->isPathable());
    EXPECT_TRUE(wall->isClickable());
    EXPECT_FALSE(wall->isFullGround());
    // The argument is a minimum number of raised things. One of the three raises the tile, so 1 is
    // met and 2 is not.
    EXPECT_TRUE(wall->hasElevation(1));
    EXPECT_FALSE(wall->hasElevation(2));
    // The speed comes from the ground item, 150 here. A tile without ground falls back to 100.
    EXPECT_EQ(wall->getGroundSpeed(), 150);
    EXPECT_EQ(g_map.createTile(Position(2, 2, 7))->getGroundSpeed(), 100);

    TilePtr full = tileWith({item(ids::FullGround)}, Position(3, 3, 7));
    EXPECT_TRUE(full->isFullGround());
    EXPECT_TRUE(full->isFullyOpaque());
    EXPECT_TRUE(full->blocksFloorView(false));
    EXPECT_FALSE(tileWith({item(ids::DontHideGround)}, Position(4, 3, 7))->blocksFloorView(true));
    TilePtr bottom = tileWith({item(ids::Bottom)}, Position(5, 3, 7));
    EXPECT_TRUE(bottom->blocksFloorView(false)) << "a bottom item that blocks projectiles";
    EXPECT_FALSE(tileWith({item(ids::Top)}, Position(6, 3, 7))->blocksFloorView(true));

    // Light and size are asked before and after the stack changes, so an answer remembered from
    // before the change would fail the later check.
    TilePtr lit = tileWith({item(ids::Ground)}, Position(7, 3, 7));
    EXPECT_FALSE(lit->hasLight());
    ItemPtr lantern = item(ids::Lantern);
    lit->addThing(lantern, -1);
    EXPECT_TRUE(lit->hasLight());
    lit->removeThing(lantern);
    EXPECT_FALSE(lit->hasLight());

    TilePtr big = tileWith({item(ids::Ground)}, Position(8, 3, 7));
    EXPECT_TRUE(big->isSingleSized());
    big->addThing(item(ids::Big), -1);
    EXPECT_FALSE(big->isSingleSized());
}

// 255 is the answer when nothing supplies a colour, as on the empty tile at the end. An
// overwritten colour takes precedence over the things: 5 replaces the 30 found in the stack.
TEST_F(TileTest, MinimapColourByte)
{
    EXPECT_EQ(tileWith({item(ids::FullGround)})->getMinimapColorByte(), 255);
    EXPECT_EQ(tileWith({item(ids::Ground)}, Position(1, 1, 7))->getMinimapColorByte(), 12);
    TilePtr bordered = tileWith({item(ids::Ground), item(ids::Border), item(ids::Common)}, Position(2, 1, 7));
    EXPECT_EQ(bordered->getMinimapColorByte(), 30) << "the highest thing with a colour wins";
    bordered->overwriteMinimapColor(5);
    EXPECT_EQ(bordered->getMinimapColorByte(), 5);
    EXPECT_EQ(g_map.createTile(Position(3, 1, 7))->getMinimapColorByte(), 255);
}

// Ground gives 3 and each raised item adds 10: one makes 13, and three would make 33, which is cut
// to 24.
TEST_F(TileTest, ElevationsAreCutAt24)
{
    TilePtr tile = tileWith({item(ids::Ground), item(ids::Raised)});
    EXPECT_EQ(tile->getGroundElevation(), 3);
    EXPECT_EQ(tile->getTopElevation(), 13);
    tile->addThing(item(ids::Raised), -1);
    tile->addThing(item(ids::Raised), -1);
    EXPECT_EQ(tile->getTopElevation(), 24);
    EXPECT_TRUE(tile->isSingleSizedGround());

    TilePtr creatureOnTop = tileWith({item(ids::Raised)}, Position(1, 1, 7));
    // The explicit index 1 puts the creature above the raised item. Counting starts at the top and
    // stops at the creature at once, so the raised item below adds nothing and the result is 0.
    creatureOnTop->addThing(std::make_shared<TestCreature>(1), 1);
    EXPECT_EQ(creatureOnTop->getTopElevation(), 0) << "the pile is counted from the top down to a creature";
}

TEST_F(TileTest, TimerRunsOutAndRefusesMoreThanAMinute)
{
    TilePtr tile = g_map.createTile(kPos);
    EXPECT_EQ(tile->getTimer(), 0);
    tile->setTimer(60000, Color::red);
    EXPECT_EQ(tile->getTimer(), 60000);
    // Letting a second pass first makes a wrongly accepted or restarted timer visible. The refused
    // 60001 must leave the old timer running, with 60000 - 1000 = 59000 left and the red text
    // kept.
    advance(1000);
    tile->setTimer(60001, Color::blue);
    EXPECT_THAT(logged(Fw::LogWarning), ::testing::Contains("Max tile timer value is 60000 (60s)!"));
    EXPECT_EQ(tile->getTimer(), 59000);
    EXPECT_EQ(tile->getTimerText()->getColor(), Color::red);
    // This goes 1000 ms past the end, and the remaining time stops at 0 instead of turning
    // negative. Setting a timer of 0 then takes the text object away.
    advance(60000);
    EXPECT_EQ(tile->getTimer(), 0);
    tile->setTimer(0, Color::red);
    EXPECT_EQ(tile->getTimerText(), nullptr);
}

// The second step at 600 ms replaces the first and restarts the second of life. At 1200 ms it is
// 600 ms old and still shown, although the first step would have ended at 1000. At 1600 ms its age
// is exactly 1000 and the id is 0 again.
TEST_F(TileTest, FootprintLastsASecondFromTheLastStep)
{
    TilePtr tile = g_map.createTile(kPos);
    tile->addFootprint(7, Qvc::East);
    advance(600);
    tile->addFootprint(8, Qvc::West);
    advance(600);
    EXPECT_EQ(tile->getFootprintId(), 8u);
    EXPECT_EQ(tile->getFootprintDirection(), Qvc::West);
    advance(400);
    EXPECT_EQ(tile->getFootprintId(), 0u);
}

// The event marks the tile losing its last tooltip, not each item that had one: removing the first
// leaves the count at 0, removing the second makes it 1.
TEST_F(TileTest, TooltipsAndTheirDisappearance)
{
    startLua();
    TilePtr tile = tileWith({item(ids::Ground)});
    g_lua.pushObject(tile);
    g_lua.setGlobal("tile");
    lua("gone = 0 tile.onTooltipDisappeared = function(t) gone = gone + 1 end");

    ItemPtr first = item(ids::Common), second = item(ids::Other);
    first->setTooltip(first->getId(), "a", "b");
    second->setTooltip(second->getId(), "c", "d");
    tile->addThing(first, -1);
    tile->addThing(second, -1);
    EXPECT_TRUE(tile->hasTooltip());
    tile->removeThing(first);
    EXPECT_EQ(lua("return tostring(gone)"), "0");
    tile->removeThing(second);
    EXPECT_FALSE(tile->hasTooltip());
    EXPECT_EQ(lua("return tostring(gone)"), "1") << "raised with the tile-thing events off";
}

// An item on the stack must tell its tile when its type, tooltip or position changes, because the
// tile keeps values derived from its things.
TEST_F(TileTest, AThingThatChangesOnTheStackRefreshesTheTileAndIsAnnounced)
{
    startLua();
    auto recorder = std::make_shared<NotificationRecorder>();
    g_map.setMapView(recorder);
    TilePtr tile = tileWith({item(ids::Ground)});
    g_lua.pushObject(tile);
    g_lua.setGlobal("tile");
    lua("gone = 0 tile.onTooltipDisappeared = function(t) gone = gone + 1 end");
    ItemPtr changing = item(ids::Common);
    tile->addThing(changing, -1);
    // This read must come before the type change: it lets the tile work out and keep 3, so the
    // later 13 proves that the kept value was renewed.
    EXPECT_EQ(tile->getTopElevation(), 3);
    const uint32_t revision = tile->getRevision();

    changing->setId(ids::Raised);
    EXPECT_EQ(tile->getTopElevation(), 13) << "the elevation cache follows the new type";
    EXPECT_NE(tile->getRevision(), revision);
    // Exactly one entry, although the recorder was in place before the tile was filled: adding
    // things does not write to this list, the type change does.
    EXPECT_EQ(recorder->viewUpdates, std::vector<Position>{kPos});

    changing->setTooltip(changing->getId(), "a", "b");
    EXPECT_TRUE(tile->hasTooltip());
    changing->setTooltip(0, "", "");
    EXPECT_FALSE(tile->hasTooltip());
    EXPECT_EQ(lua("return tostring(gone)"), "1");

    // The test never creates the tile on floor 8 itself. Turning the item into glass on floor 7
    // must bring it into being, or the lookup would have nothing to call.
    changing->setId(ids::Glass);
    EXPECT_TRUE(g_map.getTile(kPos.translated(0, 0, 1))->hasLightBelow()) << "see-through now";
    changing->setId(ids::Common);
    EXPECT_FALSE(g_map.getTile(kPos.translated(0, 0, 1))->hasLightBelow());

    // Changes that leave the picture as it was, and things no tile holds, tell nobody.
    const size_t told = recorder->viewUpdates.size();
    changing->setCount(changing->getCountOrSubType());
    changing->setHidden(false);
    // This item has the tile's position but was never added. Its changes must not reach the tile,
    // so being held by the stack decides, not a matching position.
    ItemPtr loose = item(ids::Common);
    loose->setPosition(kPos);
    loose->setId(ids::Raised);
    loose->setCount(5);
    EXPECT_EQ(recorder->viewUpdates.size(), told);
    EXPECT_EQ(tile->getTopElevation(), 3);

    // A script that moves an item its tile still holds: the tile draws it for its new square now.
    changing->setPosition(kPos.translated(1, 0));
    EXPECT_EQ(recorder->viewUpdates.size(), told + 1);
    // The update names the square of the tile that still holds the item, not the item's new
    // position one step to the east.
    EXPECT_EQ(recorder->viewUpdates.back(), kPos);
    g_map.setMapView(nullptr);
}

// A type change can move an item to another priority group. The tile reorders it in place, with
// one view update and no remove or add event.
TEST_F(TileTest, AThingGivenATypeOfAnotherPriorityMovesToItsPlaceAndIsAnnouncedOnce)
{
    startLua();
    m_hooks.tileEvents = true;
    auto recorder = std::make_shared<NotificationRecorder>();
    g_map.setMapView(recorder);
    struct Case
    {
        const char* what;
        std::vector<uint16_t> stack; ///< from the bottom; 0 is a creature
        size_t changed;
        uint16_t id;
        // For example, {0, 3, 1, 2} means that the item once at index 3 now lies directly above
        // the old ground. Where the group stays the same, the order is left untouched.
        std::vector<size_t> order; ///< the stack's old indexes in their new order
    };
    using namespace ids;
    const Case cases[] = {
        {"a pile's item turned ground lies on the grounds", {Ground, Border, Common, Common}, 3, Ground, {0, 3, 1, 2}},
        {"a ground turned a common item tops the pile", {Ground, Border, Common, Common}, 0, Common, {1, 0, 2, 3}},
        {"a pile's item turned a top item goes under the creatures", {Ground, 0, Common, Common}, 2, Top, {0, 2, 1, 3}},
        {"an item that stays in the pile keeps its place there", {Ground, Common, Common}, 2, Other, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty tile at the same position. A thing left from the previous case
        // would lengthen the order and fail the comparison.
        const TilePtr tile = g_map.createTile(kPos);
        // Things go in at explicit indexes so that the stack stands exactly as the table lists it.
        // The priority rule would put later common items before earlier ones.
        for (size_t i = 0; i < c.stack.size(); ++i)
            tile->addThing(c.stack[i] ? ThingPtr(item(c.stack[i])) : std::make_shared<TestCreature>(), int(i));
        const std::vector<ThingPtr> before = stackOf(*tile);
        g_lua.pushObject(tile);
        g_lua.setGlobal("tile");
        lua("moves = 0 tile.onAddThing = function() moves = moves + 1 end tile.onRemoveThing = tile.onAddThing");
        recorder->viewUpdates.clear();

        // The cast is unchecked, so the changed index must never point at a 0 entry, which is a
        // creature.
        std::static_pointer_cast<Item>(before[c.changed])->setId(c.id);
        // Translates the new stack into old indexes. A thing that was not there before would show
        // up as the old stack's size, which no expected order contains.
        std::vector<size_t> order;
        for (const ThingPtr& thing : tile->getThings())
            order.push_back(size_t(std::find(before.begin(), before.end(), thing) - before.begin()));
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(recorder->viewUpdates, std::vector<Position>{kPos});
        EXPECT_EQ(lua("return tostring(moves)"), "0") << "neither taken off nor added";
    }
    g_map.setMapView(nullptr);
}

// Glass on floor 7 marks the tile beneath it as lit from above, and removing the glass must take
// the mark back.
TEST_F(TileTest, TranslucentThingsOnTheSurfaceLightTheFloorBelow)
{
    TilePtr surface = tileWith({item(ids::Ground)});
    ItemPtr glass = item(ids::Glass);
    surface->addThing(glass, -1);
    const TilePtr& below = g_map.getTile(kPos.translated(0, 0, 1));
    ASSERT_TRUE(below);
    EXPECT_TRUE(below->hasLightBelow());
    surface->removeThing(glass);
    EXPECT_FALSE(below->hasLightBelow());

    // Glass one floor higher, directly over the surface tile, does not light it: the rule does not
    // apply from floor 6 to floor 7.
    tileWith({item(ids::Glass)}, Position(100, 100, 6));
    EXPECT_FALSE(g_map.getTile(Position(100, 100, 7))->hasLightBelow());
}

// The text can be asked for before it is set and is then empty. Resetting the fill brings back
// Color::alpha, so that value stands for no fill.
TEST_F(TileTest, DecorationsAreKeptOnTheTile)
{
    TilePtr tile = g_map.createTile(kPos);
    EXPECT_EQ(tile->getText(), "");
    tile->setText("here", Color::green);
    EXPECT_EQ(tile->getText(), "here");
    EXPECT_EQ(tile->getTextLabel()->getColor(), Color::green);
    tile->setFill(Color::red);
    tile->resetFill();
    EXPECT_EQ(tile->getFill(), Color::alpha);
}

} // namespace
