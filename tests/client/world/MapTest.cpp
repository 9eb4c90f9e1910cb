/*
 * Exercises the global map, g_map, from four sides: which squares it keeps around its centre, how
 * tiles and the things on them come and go, whom it tells about changes, and what it answers to
 * queries. The tests share that one map, so each relies on the fixture to set it up and empty it
 * again, and some call clean() themselves between cases. Items come from the ids of the test data
 * file, and the local player is whatever the test puts into m_hooks. Work that the map defers runs
 * when advance() polls the dispatcher, so such results are checked after that call.
 */
#include "MapFixture.h"

#include <gmock/gmock.h>

#include <set>

namespace {

class MapAwarenessTest : public MapTest
{};

TEST_F(MapAwarenessTest, AwarePositionsAroundTheCentre)
{
    // From floor 7 the window on that floor runs from 10 columns left of the centre to 11 right,
    // and from 8 rows above to 9 below. For (100, 100) that is x 90 to 111 and y 92 to 109. The
    // cases probe both extreme corners and the first square beyond each side.
    g_map.setCentralPosition(Position(100, 100, 7));
    const struct
    {
        Position pos;
        bool aware;
    } cases[] = {
        {{90, 92, 7}, true},   {{111, 109, 7}, true},        {{89, 100, 7}, false}, {{112, 100, 7}, false},
        {{100, 91, 7}, false}, {{100, 110, 7}, false},       {{101, 101, 6}, true}, {{100, 100, 8}, false},
        {{107, 107, 0}, true}, {{65535, 65535, 255}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g_map.isAwareOfPosition(c.pos), c.aware) << c.pos.x << "," << c.pos.y << "," << c.pos.z;
}

TEST_F(MapAwarenessTest, AwareFloorsFollowTheCentralFloor)
{
    // With the centre on floors 0 to 7 the map is aware of floors 0 to 7. Deeper down it is aware
    // of two floors either way, cut off at 15: centre 8 gives 6 to 10, while centre 14 gives 12 to
    // 15 because 16 does not exist.
    const struct
    {
        int16_t z;
        int first;
        int last;
    } cases[] = {{0, 0, 7}, {7, 0, 7}, {8, 6, 10}, {9, 7, 11}, {14, 12, 15}, {15, 13, 15}};
    for (const auto& c : cases) {
        g_map.setCentralPosition(Position(100, 100, c.z));
        EXPECT_EQ(g_map.getFirstAwareFloor(), c.first) << c.z;
        EXPECT_EQ(g_map.getLastAwareFloor(), c.last) << c.z;
    }
}

/// Fills every aware square of every aware floor around (100, 100, 7) with a tile.
std::set<std::tuple<int, int, int>> fillAwareArea()
{
    std::set<std::tuple<int, int, int>> squares;
    for (int z = 0; z <= 7; ++z) {
        // The scan is wider than the window on each side, so isAwareOfPosition decides where the
        // area ends and not the loop bounds.
        for (int y = 80; y <= 120; ++y) {
            for (int x = 80; x <= 120; ++x) {
                if (g_map.isAwareOfPosition(Position(x, y, int16_t(z)))) {
                    g_map.createTile(Position(x, y, int16_t(z)));
                    squares.insert({x, y, z});
                }
            }
        }
    }
    return squares;
}

// Reads back where the map holds tiles. Being a set, the result can be compared with the expected
// squares whatever order getTiles returns them in.
std::set<std::tuple<int, int, int>> tileSquares()
{
    std::set<std::tuple<int, int, int>> squares;
    for (const TilePtr& tile : g_map.getTiles())
        squares.insert({tile->getPosition().x, tile->getPosition().y, tile->getPosition().z});
    return squares;
}

TEST_F(MapAwarenessTest, AOneSquareMoveDropsExactlyTheStripThatLeft)
{
    const struct
    {
        int dx;
        int dy;
    } moves[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {2, 0}};
    for (const auto& move : moves) {
        // Emptying the map first makes fillAwareArea the one source of tiles for this move.
        g_map.clean();
        g_map.setCentralPosition(Position(100, 100, 7));
        const auto before = fillAwareArea();
        // Columns 90 to 111 times rows 92 to 109 times floors 0 to 7, which is 3168 squares.
        // Stopping here if the area is incomplete keeps the later counts meaningful.
        ASSERT_EQ(before.size(), 22u * 18u * 8u);

        g_map.setCentralPosition(Position(100 + move.dx, 100 + move.dy, 7));
        std::set<std::tuple<int, int, int>> expected;
        // What should remain is the overlap of the old area and the new window. Squares that newly
        // come into the window have no tile, because moving the centre does not create any.
        for (const auto& square : before) {
            const auto [x, y, z] = square;
            if (g_map.isAwareOfPosition(Position(x, y, int16_t(z))))
                expected.insert(square);
        }
        EXPECT_EQ(tileSquares(), expected) << move.dx << "," << move.dy;
        // A step of dx drops |dx| columns of 18 squares on each floor; a step of 2 drops 36 per
        // floor, 288 over the eight floors.
        const size_t columns = move.dx == 0 ? 0 : 18 * size_t(std::abs(move.dx));
        // The row count is not scaled by dy, and the corner below is a single square, so both hold
        // for vertical steps of at most one. A longer vertical or diagonal case in the table needs
        // these formulas extended.
        const size_t rows = move.dy == 0 ? 0 : 22;
        const size_t corner = move.dx != 0 && move.dy != 0 ? 1 : 0;
        // The expected set was built with isAwareOfPosition itself, so this count checks it
        // independently. A diagonal step loses 18 + 22 - 1 = 39 squares per floor, as the corner
        // belongs to both the column and the row.
        EXPECT_EQ(before.size() - expected.size(), (columns + rows - corner) * 8) << move.dx << "," << move.dy;
    }
}

TEST_F(MapAwarenessTest, CreaturesAndBubblesLeaveWithTheirSquares)
{
    g_map.setCentralPosition(Position(100, 100, 7));
    auto creature = std::make_shared<TestCreature>(7);
    // addCreature makes the creature known by its id, while addThing below puts it on a tile. The
    // two are separate, which is why the id still finds it after its tile has gone.
    g_map.addCreature(creature);
    g_map.addThing(item(ids::Ground), Position(90, 100, 7));
    g_map.addThing(creature, Position(90, 100, 7));

    // A text filled with setText is a label, one filled with addMessage is a speech bubble. They
    // stand in the same column, so the different outcome comes from their kind and not from their
    // place.
    auto label = std::make_shared<StaticText>();
    label->setText("x");
    g_map.addThing(label, Position(90, 101, 7));
    auto bubble = std::make_shared<StaticText>();
    bubble->addMessage("Ann", Qvc::MessageSay, "hi");
    g_map.addThing(bubble, Position(90, 102, 7));

    // The window now starts at x 91, so column 90, where everything was placed, has just left it.
    g_map.setCentralPosition(Position(101, 100, 7));
    EXPECT_EQ(creature->disappeared, 1);
    EXPECT_EQ(g_map.getCreatureById(7), creature) << "known creatures stay known";
    EXPECT_EQ(g_map.getTile(Position(90, 100, 7)), nullptr);
    EXPECT_EQ(g_map.getStaticTexts(), std::vector<StaticTextPtr>{bubble}) << "only labels leave";
}

TEST_F(MapAwarenessTest, ThePlayerIsPutBackOnTheCentreWhenNoTileHoldsIt)
{
    auto player = std::make_shared<TestLocalPlayer>(1);
    m_hooks.player = player;
    // The player gets a position but is not added to any tile, which is the state the map has to
    // repair.
    player->setPosition(Position(50, 50, 7));
    g_map.setCentralPosition(Position(100, 100, 7));
    // Moving the centre does not touch the player at once; the repair waits for the dispatcher,
    // which advance(0) polls without letting time pass.
    EXPECT_EQ(player->getPosition(), Position(50, 50, 7));
    advance(0);
    EXPECT_EQ(player->getPosition(), Position(100, 100, 7));
    EXPECT_EQ(player->appeared, 1);
    EXPECT_EQ(player->disappeared, 0) << "a removed player does not disappear again";

    // On its tile the player is left alone.
    g_map.addThing(item(ids::Ground), Position(100, 101, 7));
    g_map.addThing(player, Position(100, 101, 7));
    // The centre differs from the player's square, so a player wrongly put back on the centre
    // would show up as a changed position.
    g_map.setCentralPosition(Position(100, 102, 7));
    advance(0);
    EXPECT_EQ(player->getPosition(), Position(100, 101, 7));
}

class MapTilesTest : public MapTest
{};

TEST_F(MapTilesTest, TilesExistOnlyOnMapPositions)
{
    const Position pos(100, 100, 7);
    TilePtr first = g_map.createTile(pos);
    // The item marks the first tile. Creating a tile on an occupied position replaces the old one,
    // so the second tile must be empty while the floor still counts one tile.
    first->addThing(item(ids::Ground), -1);
    TilePtr second = g_map.createTile(pos);
    EXPECT_NE(first, second);
    EXPECT_TRUE(second->isEmpty());
    EXPECT_EQ(g_map.getTiles(7).size(), 1u);

    // A coordinate of 65535 or below zero, a floor outside 0 to 15 and a default position are all
    // off the map. Lookups there give null, and adding or cleaning does nothing.
    for (const Position& off : {Position(65535, 1, 7), Position(1, 65535, 7), Position(1, 1, 16), Position(-1, 1, 7),
                                Position(1, 1, -1), Position()}) {
        EXPECT_EQ(g_map.getTile(off), nullptr);
        EXPECT_EQ(g_map.createTile(off), nullptr);
        g_map.addThing(item(ids::Common), off);
        g_map.cleanTile(off);
        EXPECT_EQ(g_map.getThing(off, 0), nullptr);
    }
    EXPECT_EQ(g_map.getTiles().size(), 1u);
    // The far corner of the map: 65534 is the largest coordinate and 15 the deepest floor that can
    // hold a tile.
    EXPECT_NE(g_map.createTile(Position(65534, 65534, 15)), nullptr);
    EXPECT_TRUE(g_map.getTiles(16).empty());
    EXPECT_EQ(g_map.getTiles(15).size(), 1u);
}

TEST_F(MapTilesTest, CleanTileErasesOnlyWhatIsErasable)
{
    const Position pos(100, 100, 7);
    g_map.addThing(item(ids::Ground), pos);
    g_map.cleanTile(pos);
    EXPECT_EQ(g_map.getTile(pos), nullptr);

    g_map.addThing(item(ids::Ground), pos);
    // An overwritten minimap colour is information beyond the things on the tile, so cleanTile
    // empties this tile but keeps it. The plain tile above was erased altogether.
    g_map.getTile(pos)->overwriteMinimapColor(3);
    g_map.cleanTile(pos);
    ASSERT_NE(g_map.getTile(pos), nullptr);
    EXPECT_TRUE(g_map.getTile(pos)->isEmpty());
}

TEST_F(MapTilesTest, ThingsMoveBetweenTilesAndLeaveByIdOrPosition)
{
    auto creature = std::make_shared<TestCreature>(5);
    g_map.addCreature(creature);
    g_map.addThing(creature, Position(10, 10, 7));
    // Adding a creature that already stands on a tile moves it: it leaves the old tile, and
    // getTile follows to the new one.
    g_map.addThing(creature, Position(11, 10, 7));
    EXPECT_FALSE(g_map.getTile(Position(10, 10, 7))->hasThing(creature));
    EXPECT_EQ(creature->getTile(), g_map.getTile(Position(11, 10, 7)));

    // Unknown ids are ignored. Removing a known id takes the creature off the list and off its
    // tile, as the two checks below show.
    g_map.removeCreatureById(0);
    g_map.removeCreatureById(99);
    g_map.removeCreatureById(5);
    EXPECT_EQ(g_map.getCreatureById(5), nullptr);
    EXPECT_TRUE(g_map.getTile(Position(11, 10, 7))->isEmpty());

    ItemPtr common = item(ids::Common);
    g_map.addThing(common, Position(12, 10, 7));
    // The tile holds one thing, at stack position 0, so position 1 finds nothing. A square without
    // a tile fails in the same way.
    EXPECT_FALSE(g_map.removeThingByPos(Position(12, 10, 7), 1));
    EXPECT_FALSE(g_map.removeThingByPos(Position(13, 10, 7), 0));
    EXPECT_TRUE(g_map.removeThingByPos(Position(12, 10, 7), 0));
    EXPECT_FALSE(g_map.removeThing(nullptr));
}

TEST_F(MapTilesTest, ColourGoesToTheItemOrTheTopItemUnderACreature)
{
    ItemPtr common = item(ids::Common);
    auto creature = std::make_shared<TestCreature>(1);
    g_map.addThing(item(ids::Ground), Position(10, 10, 7));
    g_map.addThing(common, Position(10, 10, 7));
    g_map.addThing(creature, Position(10, 10, 7));
    // Given a creature, the map colours the top item of its tile instead, here the common item
    // lying on the ground.
    g_map.colorizeThing(creature, Color::red);
    EXPECT_EQ(common->getColor(), Color::red);
    g_map.removeThingColor(creature);
    // Color::alpha is what an item reports when it has no colour set.
    EXPECT_EQ(common->getColor(), Color::alpha);
    g_map.colorizeThing(common, Color::blue);
    EXPECT_EQ(common->getColor(), Color::blue);
}

class MapEventsTest : public MapTest
{};

TEST_F(MapEventsTest, MissilesRaiseBothNamesInOrder)
{
    startLua();
    // On the Lua side g_map is a plain table whose handlers log their calls. One missile raises
    // both spellings, onMissle first, so the order in the log matters.
    lua("events = {} g_map = { "
        "onMissle = function(m) table.insert(events, 'onMissle') end, "
        "onMissile = function(m) table.insert(events, 'onMissile') end, "
        "onStaticText = function(t, text) table.insert(events, 'onStaticText:' .. text) end }");
    auto missile = std::make_shared<TestFlyingThing>(true);
    g_map.addThing(missile, Position(10, 10, 7));
    EXPECT_EQ(missile->getPosition(), Position(10, 10, 7));
    EXPECT_EQ(g_map.getFloorMissiles(7), ThingList{missile});

    auto bubble = std::make_shared<StaticText>();
    bubble->addMessage("Ann", Qvc::MessageSay, "hi");
    g_map.addThing(bubble, Position(10, 10, 7));
    // Same speaker, mode and square as the bubble already on the map, so its line joins that
    // bubble. It raises no event of its own and adds no entry to the static texts, whereas Bob's
    // line below does both.
    auto joining = std::make_shared<StaticText>();
    joining->addMessage("Ann", Qvc::MessageSay, "again");
    g_map.addThing(joining, Position(10, 10, 7));
    auto other = std::make_shared<StaticText>();
    other->addMessage("Bob", Qvc::MessageSay, "yo");
    g_map.addThing(other, Position(10, 10, 7));

    EXPECT_EQ(lua("return table.concat(events, ',')"),
              "onMissle,onMissile,onStaticText:Ann says:\nhi,onStaticText:Bob says:\nyo");
    EXPECT_EQ(bubble->getMessageCount(), 2);
    EXPECT_EQ(g_map.getStaticTexts().size(), 2u);

    EXPECT_TRUE(g_map.removeThing(missile));
    EXPECT_TRUE(g_map.getFloorMissiles(7).empty());
    EXPECT_TRUE(g_map.getFloorMissiles(16).empty());
}

TEST_F(MapEventsTest, ABubbleLeavesTheMapWithItsLastLine)
{
    auto bubble = std::make_shared<StaticText>();
    bubble->addMessage("Ann", Qvc::MessageSay, "hi");
    g_map.addThing(bubble, Position(10, 10, 7));
    advance(3000);
    // The first advance lets the line's time run out; this one polls again at the same time, for
    // work queued during the first poll.
    advance(0);
    EXPECT_TRUE(g_map.getStaticTexts().empty());
}

TEST_F(MapEventsTest, EveryChangeReachesTheViewAndThePlayersMinimapOnce)
{
    // One object records for both the view and the minimap, so the lists below show how the same
    // changes reach each of them.
    auto recorder = std::make_shared<NotificationRecorder>();
    g_map.setMapView(recorder);
    g_map.setMinimap(recorder.get());

    const Position surface(10, 10, 7), cellar(10, 10, 8);
    g_map.addThing(item(ids::Ground), surface);
    EXPECT_EQ(recorder->viewUpdates, std::vector<Position>{surface});
    EXPECT_TRUE(recorder->minimapUpdates.empty()) << "no player, no minimap";

    auto player = std::make_shared<TestLocalPlayer>(1);
    player->setPosition(surface);
    m_hooks.player = player;
    // The player stands on floor 7 and the reference position is on floor 8. Changes on these two
    // floors reach the minimap, while the one on floor 6 goes to the view alone.
    m_hooks.reference = Position(0, 0, 8);
    recorder->viewUpdates.clear();
    ItemPtr common = item(ids::Common);
    g_map.addThing(common, surface);
    g_map.addThing(item(ids::Ground), cellar);
    g_map.addThing(item(ids::Ground), Position(10, 10, 6));
    g_map.removeThing(common);
    // The second argument marks the change as one for the view only. That makes five view updates,
    // but three for the minimap: adding the item, the cellar ground and removing the item.
    g_map.notifyTileUpdate(surface, true);
    EXPECT_EQ(recorder->viewUpdates, (std::vector<Position>{surface, cellar, Position(10, 10, 6), surface, surface}));
    EXPECT_EQ(recorder->minimapUpdates, (std::vector<Position>{surface, cellar, surface}));

    // A highlighted square collects its changes into one notification.
    recorder->viewUpdates.clear();
    recorder->minimapUpdates.clear();
    g_map.highlightTile(surface);
    g_map.addThing(item(ids::Common), surface);
    g_map.addThing(item(ids::Common), surface);
    EXPECT_TRUE(recorder->viewUpdates.empty());
    // Clearing the highlight sends the collected notification. The second call has nothing pending
    // and must not send it again.
    g_map.clearHighlightedTile();
    g_map.clearHighlightedTile();
    EXPECT_EQ(recorder->viewUpdates, std::vector<Position>{surface});
    EXPECT_EQ(recorder->minimapUpdates, std::vector<Position>{surface});

    g_map.highlightTile(surface);
    g_map.notifyTileUpdate(surface, true);
    // Highlighting another square releases the one before it, so the pending change on the surface
    // is sent now. The view count goes from one to two.
    g_map.highlightTile(cellar);
    EXPECT_EQ(recorder->viewUpdates.size(), 2u);
    EXPECT_EQ(recorder->minimapUpdates.size(), 1u) << "view-only changes stay off the minimap";
    g_map.clearHighlightedTile();

    g_map.setCentralPosition(Position(10, 10, 7));
    EXPECT_EQ(recorder->centerChanges, std::vector<Position>{Position(10, 10, 7)});
    // Setting the centre to where it already is tells the view nothing.
    g_map.setCentralPosition(Position(10, 10, 7));
    EXPECT_EQ(recorder->centerChanges.size(), 1u);
    g_map.setMapView(nullptr);
}

TEST_F(MapEventsTest, DynamicThingsGoBetweenGames)
{
    auto creature = std::make_shared<TestCreature>(3);
    g_map.addCreature(creature);
    g_map.addThing(creature, Position(10, 10, 7));
    g_map.addThing(std::make_shared<TestFlyingThing>(true), Position(10, 10, 7));
    g_map.addThing(std::make_shared<TestFlyingThing>(false), Position(10, 10, 7));
    g_map.addThing(item(ids::Ground), Position(10, 10, 7));
    // Creatures, missiles and animated texts go, but tiles and their items stay, so the ground is
    // the one thing left on the square. clean() below then removes the tiles as well.
    g_map.cleanDynamicThings();
    EXPECT_TRUE(g_map.getCreatures().empty());
    EXPECT_TRUE(g_map.getFloorMissiles(7).empty());
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());
    EXPECT_EQ(g_map.getTile(Position(10, 10, 7))->getThings().size(), 1u);
    g_map.clean();
    EXPECT_TRUE(g_map.getTiles().empty());
}

class MapQueriesTest : public MapTest
{};

TEST_F(MapQueriesTest, SpectatorPatterns)
{
    const Position centre(100, 100, 7);
    std::map<std::pair<int, int>, CreaturePtr> creatures;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            // Ids run row by row from 10 at the top left to 18 at the bottom right; the creature
            // on the centre has 14.
            auto creature = std::make_shared<TestCreature>(uint32_t(10 + (dy + 1) * 3 + dx + 1));
            g_map.addThing(creature, centre.translated(dx, dy));
            creatures[{dx, dy}] = creature;
        }
    }
    const auto at = [&](int dx, int dy) { return creatures[{dx, dy}]; };

    EXPECT_EQ(g_map.getSpectatorsByPattern(centre, "+++\n+++\n+++", Qvc::North).size(), 9u);
    // Carriage returns are skipped, and a line break at the end does not start another row.
    EXPECT_EQ(g_map.getSpectatorsByPattern(centre, "+++\r\n+++\r\n+++\r\n", Qvc::North).size(), 9u);
    // The pattern's middle lies on the centre. '+' and '1' select a square, '-' and '0' do not,
    // and a direction letter selects it when it matches the direction passed. Here the middle
    // column is chosen, from top to bottom.
    EXPECT_EQ(g_map.getSpectatorsByPattern(centre, "-+-\n0N0\n-1-", Qvc::North),
              (CreatureVector{at(0, -1), at(0, 0), at(0, 1)}));
    EXPECT_EQ(g_map.getSpectatorsByPattern(centre, "E", Qvc::East), CreatureVector{at(0, 0)});
    EXPECT_TRUE(g_map.getSpectatorsByPattern(centre, "E", Qvc::North).empty());
    EXPECT_EQ(g_map.getSpectatorsByPattern(centre, "---\n--+\n---", Qvc::North), CreatureVector{at(1, 0)});

    // The log may already hold errors, so the comparison starts after those counted here.
    const size_t errorsBefore = logged(Fw::LogError).size();
    EXPECT_TRUE(g_map.getSpectatorsByPattern(centre, "++\n++", Qvc::North).empty());
    // The middle row is one square short, so this pattern is rejected for its uneven rows and the
    // message quotes it whole.
    EXPECT_TRUE(g_map.getSpectatorsByPattern(centre, "+++\n++\n+++", Qvc::North).empty());
    EXPECT_TRUE(g_map.getSpectatorsByPattern(centre, "", Qvc::North).empty());
    const std::vector<std::string> all = logged(Fw::LogError);
    const std::vector<std::string> errors(all.begin() + std::ptrdiff_t(errorsBefore), all.end());
    EXPECT_EQ(errors,
              (std::vector<std::string>{
                  "Invalid pattern for getSpectatorsByPattern, width and height should be odd (height: 2 width: 2)",
                  "Invalid pattern for getSpectatorsByPattern: +++\n++\n+++",
                  "Invalid pattern for getSpectatorsByPattern, width and height should be odd (height: 0 width: 0)",
              }));

    EXPECT_EQ(g_map.getSpectatorsInRange(centre, false, 1, 0).size(), 3u);
    // The ranges are given per side: dx from 0 to 1 and dy from 0 to 1, a block of four squares.
    EXPECT_EQ(g_map.getSpectatorsInRangeEx(centre, false, 0, 1, 0, 1).size(), 4u);
    // Seen from one floor up, the creatures are found when several floors are searched and missed
    // when the search keeps to its own floor.
    EXPECT_EQ(g_map.getSpectatorsInRange(centre.translated(0, 0, -1), true, 1, 1).size(), 9u);
    EXPECT_TRUE(g_map.getSpectatorsInRange(centre.translated(0, 0, -1), false, 1, 1).empty());
    // Ranges beyond the map cost no more than the map.
    EXPECT_EQ(g_map.getSpectatorsInRangeEx(centre, false, INT32_MAX, 0, 0, INT32_MAX).size(), 4u);

    // Squares near the edge wrap around on the pattern's columns.
    auto edge = std::make_shared<TestCreature>(50);
    g_map.addThing(edge, Position(65534, 5, 7));
    // The pattern is five wide, so its first column lies at x = 0 - 2, which wraps to 65534 where
    // the creature stands. The second column wraps to 65535 and finds nobody.
    EXPECT_EQ(g_map.getSpectatorsByPattern(Position(0, 5, 7), "+----", Qvc::North), CreatureVector{edge});
    EXPECT_TRUE(g_map.getSpectatorsByPattern(Position(0, 5, 7), "-+---", Qvc::North).empty());
}

TEST_F(MapQueriesTest, SightLinesFollowTheSquaresBetween)
{
    // Between (0, 0) and (3, 1) the line passes y 0.33 at x 1 and 0.67 at x 2, so it crosses (1,
    // 0) and (2, 1). This wall is on it, while the one at (1, 1) further down is not.
    g_map.addThing(item(ids::Wall), Position(2, 1, 7));
    EXPECT_FALSE(g_map.checkSightLine(Position(0, 0, 7), Position(3, 1, 7)));
    EXPECT_TRUE(g_map.checkSightLine(Position(0, 0, 7), Position(0, 0, 7)));
    EXPECT_TRUE(g_map.checkSightLine(Position(0, 0, 7), Position(3, 0, 7)));

    g_map.clean();
    g_map.addThing(item(ids::Wall), Position(1, 1, 7));
    EXPECT_TRUE(g_map.checkSightLine(Position(0, 0, 7), Position(3, 1, 7)));
    EXPECT_FALSE(g_map.checkSightLine(Position(0, 0, 7), Position(2, 2, 7)));
    // isSightClear refuses squares on different floors, even one directly above the other.
    EXPECT_FALSE(g_map.isSightClear(Position(0, 0, 7), Position(0, 0, 6)));
    EXPECT_TRUE(g_map.isSightClear(Position(0, 0, 7), Position(3, 1, 7)));
    // Far ends do not overflow.
    g_map.clean();
    // The two distances multiply to about 4.26 billion, more than a signed 32-bit number holds.
    EXPECT_TRUE(g_map.checkSightLine(Position(0, 0, 7), Position(65534, 65000, 7)));
    // A wall on the target square itself blocks the line too, which also proves that the walk
    // really gets as far as the end.
    g_map.addThing(item(ids::Wall), Position(65534, 65000, 7));
    EXPECT_FALSE(g_map.checkSightLine(Position(0, 0, 7), Position(65534, 65000, 7)));
}

TEST_F(MapQueriesTest, TilesOnlyShootAtSquaresThePlayerSees)
{
    TilePtr target = g_map.createTile(Position(4, 0, 7));
    EXPECT_FALSE(target->canShoot(0)) << "no player";
    auto player = std::make_shared<TestLocalPlayer>(1);
    player->setPosition(Position(0, 0, 7));
    m_hooks.player = player;
    // A distance of 0 means no limit. The target is 4 squares away, so a limit of 4 reaches it and
    // 3 does not.
    EXPECT_TRUE(target->canShoot(0));
    EXPECT_TRUE(target->canShoot(4));
    EXPECT_FALSE(target->canShoot(3));
    g_map.addThing(item(ids::Wall), Position(2, 0, 7));
    EXPECT_FALSE(target->canShoot(0));
}

TEST_F(MapQueriesTest, FindItemsByIdStopsAtTheLimit)
{
    for (int x = 0; x < 5; ++x) {
        g_map.addThing(item(ids::Coins), Position(x, 0, 7));
        g_map.addThing(item(ids::Coins), Position(x, 0, 7));
    }
    g_map.addThing(item(ids::Coins), Position(40, 40, 3));
    EXPECT_EQ(g_map.findItemsById(ids::Coins, 1).size(), 1u);
    // The limit is not checked before the first match is taken, so 0 still yields one item.
    EXPECT_EQ(g_map.findItemsById(ids::Coins, 0).size(), 1u);
    // Floor 3 comes first; every match counts, with one entry per square.
    const auto four = g_map.findItemsById(ids::Coins, 4);
    // One match on floor 3, two on (0, 0, 7) and one on (1, 0, 7) make the four, spread over three
    // squares.
    EXPECT_EQ(four.size(), 3u);
    for (const Position& pos : {Position(40, 40, 3), Position(0, 0, 7), Position(1, 0, 7)}) {
        ASSERT_TRUE(four.contains(pos));
        EXPECT_EQ(four.at(pos), g_map.getThing(pos, 0)) << "the first match of the square";
    }
    const auto all = g_map.findItemsById(ids::Coins, 100);
    // Eleven coins lie on six squares, five of them on floor 7 with two coins each.
    EXPECT_EQ(all.size(), 6u);
    EXPECT_EQ(all.begin()->second->getId(), ids::Coins);
    EXPECT_EQ(g_map.findItemsById(ids::Common, 100).size(), 0u);
}

TEST_F(MapQueriesTest, CoveredSquares)
{
    const Position pos(100, 100, 7);
    EXPECT_FALSE(g_map.isCovered(pos, 0));
    // Going up one floor shifts the covering square by one in x and y, so (101, 101, 6) lies over
    // (100, 100, 7).
    g_map.addThing(item(ids::FullGround), Position(101, 101, 6));
    EXPECT_TRUE(g_map.isCovered(pos, 0));
    // The second argument is the topmost floor considered. Starting at 7 leaves no floor above the
    // square to cover it.
    EXPECT_FALSE(g_map.isCovered(pos, 7));
    EXPECT_TRUE(g_map.isCompletelyCovered(pos, 0)) << "one opaque square covers a missing tile";
    EXPECT_FALSE(g_map.isCovered(Position(65535, 100, 7), 0));

    g_map.addThing(item(ids::Big), pos);
    EXPECT_FALSE(g_map.isCompletelyCovered(pos, 0)) << "a large tile needs all four squares";
    // The 2 x 2 item also reaches one square left and up, so these three squares join (101, 101,
    // 6) to hide all of it.
    for (const Position& p : {Position(100, 101, 6), Position(101, 100, 6), Position(100, 100, 6)})
        g_map.addThing(item(ids::FullGround), p);
    EXPECT_TRUE(g_map.isCompletelyCovered(pos, 0));
    EXPECT_FALSE(g_map.isCompletelyCovered(pos, 7));
}

TEST_F(MapQueriesTest, PathabilityOffTheTilesComesFromTheMinimap)
{
    NotificationRecorder minimap;
    minimap.notPathable = Position(5, 5, 7);
    // With neither a tile nor a minimap to say otherwise, a square counts as pathable.
    EXPECT_TRUE(g_map.isPatchable(Position(5, 5, 7)));
    g_map.setMinimap(&minimap);
    EXPECT_FALSE(g_map.isPatchable(Position(5, 5, 7)));
    EXPECT_TRUE(g_map.isPatchable(Position(6, 5, 7)));
    // The minimap calls this square pathable, but once a tile exists there its own items decide.
    g_map.addThing(item(ids::Blocking), Position(6, 5, 7));
    EXPECT_FALSE(g_map.isPatchable(Position(6, 5, 7)));
    EXPECT_FALSE(g_map.isLookPossible(Position(7, 5, 7)));
    // The map holds a pointer to a local object, so it has to be withdrawn before the test
    // returns.
    g_map.setMinimap(nullptr);
}

} // namespace
