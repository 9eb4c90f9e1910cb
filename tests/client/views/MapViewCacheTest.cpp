/*
 * Tests which floors and tiles a map view keeps for drawing, and when it has to collect them
 * again. Each test fills the global map, places the camera and runs the update, either directly or
 * through draw(), then reads the tile lists, signatures, cover counts or pending flags. Floor
 * numbers grow downwards, with 7 as the surface, and a square one floor up appears in the same
 * place when its x and y are both one larger. That shift decides most of the positions chosen
 * here.
 */
#include "MapViewFixture.h"

#include <functional>
#include <set>

namespace {

// Keeps the order of the list, so a comparison also checks the order in which the cache scanned
// the tiles.
std::vector<Position> positionsOf(const TileVector& tiles)
{
    std::vector<Position> positions;
    for (const TilePtr& tile : tiles)
        positions.push_back(tile->getPosition());
    return positions;
}

} // namespace

// A ground that hides on floor z makes z + 1 the first visible floor. It counts straight above the
// camera, on its line of sight, or straight above a side neighbour that can be seen through.
// Underground the range is two floors either way, held within 8 to 15: camera 12 gives 10 to 14,
// camera 8 gives 8 to 10.
TEST_F(MapViewTest, TheFirstVisibleFloorEndsBelowWhatHidesTheCameraAndItsOpenNeighbours)
{
    struct Case
    {
        const char* name;
        Position camera;
        // Run only after the map was cleaned and the camera's square placed, so every case starts
        // from the same map.
        std::function<void()> build;
        int first;
        int last;
    };
    const Position camera(100, 100, 7);
    const auto put = [this](uint16_t id, const Position& position) { g_map.addThing(item(id), position); };
    // The diagonal case puts its roof at (101, 101, 4), while the camera's line of sight crosses
    // floor 4 at (103, 103). It is therefore no line of sight case, and diagonal neighbours do not
    // count.
    const Case cases[] = {
        {"open sky", camera, [] {}, 0, 7},
        {"roof straight above", camera,
         [&] {
             put(ids::Ground, {100, 100, 5});
         },
         6, 7},
        {"roof on the line of sight, one floor up", camera,
         [&] {
             put(ids::Ground, {101, 101, 6});
         },
         7, 7},
        {"roof on the line of sight, two floors up", camera,
         [&] {
             put(ids::Ground, {102, 102, 5});
         },
         6, 7},
        {"roof over an open neighbour", camera,
         [&] {
             put(ids::Ground, {101, 100, 7});
             put(ids::Ground, {101, 100, 4});
         },
         5, 7},
        {"roof over a neighbour behind a wall", camera,
         [&] {
             put(ids::Wall, {101, 100, 7});
             put(ids::Ground, {101, 100, 4});
         },
         0, 7},
        {"roof over a diagonal neighbour", camera,
         [&] {
             put(ids::Ground, {101, 101, 7});
             put(ids::Ground, {101, 101, 4});
         },
         0, 7},
        {"a ground that never hides", camera,
         [&] {
             put(ids::DontHideGround, {100, 100, 5});
         },
         0, 7},
        {"underground, two floors up and down", {100, 100, 12}, [] {}, 10, 14},
        {"underground, right below the surface", {100, 100, 8}, [] {}, 8, 10},
        {"deepest floor", {100, 100, 15}, [] {}, 13, 15},
    };
    for (const Case& c : cases) {
        g_map.clean();
        put(ids::Ground, c.camera); // the camera's own square can be seen through
        c.build();
        view->setCameraPosition(c.camera);
        const int first = view->computeFirstVisibleFloor();
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(view->computeLastVisibleFloor(first), c.last) << c.name;
    }
}

TEST_F(MapViewTest, ALockedFloorOverridesTheFirstVisibleFloorAndAnInvalidCameraGivesTheSurface)
{
    // With no camera position set, the surface floor 7 is both first and last.
    EXPECT_EQ(view->computeFirstVisibleFloor(), 7) << "no camera";
    EXPECT_EQ(view->computeLastVisibleFloor(7), 7);

    view->setCameraPosition({100, 100, 7});
    // Clears the pending update, so the flag checked after the lock can only come from the lock.
    view->updateVisibleTiles();
    // A lock past the deepest floor is limited to 15.
    view->lockVisibleFloor(20);
    EXPECT_TRUE(view->mustUpdateVisibleTiles());
    EXPECT_EQ(view->computeFirstVisibleFloor(), 15);
    EXPECT_EQ(view->computeLastVisibleFloor(15), 15);
    view->lockVisibleFloor(5);
    EXPECT_EQ(view->computeFirstVisibleFloor(), 5);
    EXPECT_EQ(view->computeLastVisibleFloor(5), 7);
    view->unlockVisibleFloor();
    // The value -1 stands for no lock; the floor is then computed from the map again, which is
    // empty here and hides nothing.
    EXPECT_EQ(view->getLockedFirstVisibleFloor(), -1);
    EXPECT_EQ(view->computeFirstVisibleFloor(), 0);
}

TEST_F(MapViewTest, TheCacheHoldsTheFloorsFromTheLastVisibleDownToTheCameraOrTheFirstVisible)
{
    struct Case
    {
        int cameraZ;
        bool higherFloors;
        std::set<int> floors;
    };
    const Case cases[] = {
        {9, false, {9, 10, 11}},
        {9, true, {8, 9, 10, 11}},
        {7, false, {7}},
        {7, true, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        g_map.clean();
        // One ground per floor, three squares east of the camera as each floor is seen from it.
        for (int z = 0; z < Map::kFloors; ++z) {
            // The shift keeps each ground at the same apparent place: for camera 9, floor 8 gets
            // (104, 101) and floor 11 gets (101, 98). Staying three columns east of the camera's
            // line of sight keeps these grounds from acting as roofs that would hide the higher
            // floors.
            const int shift = c.cameraZ - z;
            g_map.addThing(item(ids::Ground), {103 + shift, 100 + shift, int16_t(z)});
        }
        view->setCameraPosition({100, 100, int16_t(c.cameraZ)});
        view->setDrawHigherFloors(c.higherFloors);
        view->updateVisibleTiles();

        std::set<int> floors;
        for (int z = 0; z < Map::kFloors; ++z) {
            if (!view->getVisibleTiles(z).empty())
                floors.insert(z);
        }
        EXPECT_EQ(floors, c.floors) << "camera on " << c.cameraZ << (c.higherFloors ? " with" : " without");
        // Lowest means the smallest floor number, so the topmost floor in the world; the ordered
        // set gives it as its first element.
        EXPECT_EQ(view->getLowestCachedFloor(), *c.floors.begin());
        EXPECT_EQ(view->getHighestCachedFloor(), *c.floors.rbegin());
    }
}

// Column is x - 92 and row is y - 94, and tiles come in order of column + row, from the left
// within one diagonal. So (92, 95) precedes (93, 94), both with sum 1, and (92, 108) precedes the
// camera's tile, both with sum 14. Columns end at 17, but rows reach one past the picture, to 14.
TEST_F(MapViewTest, TheCacheScansDiagonalsFromTheTopLeftAndKeepsOnlyDrawableTiles)
{
    const std::vector<Position> grounds{
        {100, 100, 7}, // the camera, column 8, row 6
        {93, 94, 7},   // column 1, row 0
        {92, 95, 7},   // column 0, row 1
        {92, 94, 7},   // column 0, row 0
        {109, 94, 7},  // column 17, the last one
        {110, 94, 7},  // column 18, beyond the draw dimension
        {92, 108, 7},  // row 14, one below the draw dimension: cached too
        {92, 109, 7},  // row 15
    };
    for (const Position& position : grounds)
        g_map.addThing(item(ids::Ground), position);
    // A tile without things lies inside the scanned area: it gets its signature but no place in
    // the list.
    const TilePtr empty = g_map.createTile({95, 95, 7});

    view->setCameraPosition({100, 100, 7});
    view->updateVisibleTiles();
    EXPECT_FALSE(view->mustUpdateVisibleTiles());
    EXPECT_EQ(
        positionsOf(view->getVisibleTiles(7)),
        (std::vector<Position>{{92, 94, 7}, {92, 95, 7}, {93, 94, 7}, {92, 108, 7}, {100, 100, 7}, {109, 94, 7}}));
    // Bit 0 is set in every computed signature, so zero can only mean that the scan has not
    // reached the tile.
    for (const TilePtr& tile : view->getVisibleTiles(7))
        EXPECT_NE(tile->getSignature(), 0u);
    EXPECT_EQ(empty->getSignature() & 0x3u, 0x1u) << "computed, not drawable";

    // The camera moved away: the old lists go, nothing is left of them.
    view->setCameraPosition({1000, 1000, 7});
    view->updateVisibleTiles();
    EXPECT_TRUE(view->getVisibleTiles(7).empty());

    // An invalid camera keeps what was cached.
    view->setCameraPosition({100, 100, 7});
    view->updateVisibleTiles();
    // A default position is invalid. The update then returns with the six tiles kept, yet still
    // clears the pending flag.
    view->setCameraPosition({});
    view->updateVisibleTiles();
    EXPECT_EQ(view->getVisibleTiles(7).size(), 6u);
    EXPECT_FALSE(view->mustUpdateVisibleTiles());
}

TEST_F(MapViewTest, TheSignatureSummarisesWhatTheCacheDependsOn)
{
    const Position at(100, 100, 7);
    g_map.addThing(item(ids::Ground), at);
    const TilePtr& tile = g_map.getTile(at);
    // Bits 0 (always), 1 (drawable), 3 (single sized), 4 and 5 (a ground hides the floor), 6 (look possible).
    EXPECT_EQ(MapView::computeTileSignature(*tile), 0x7Bu);

    g_map.addThing(std::make_shared<TestCreature>(1), at);
    g_map.addThing(std::make_shared<TestCreature>(2), at);
    g_map.addThing(item(ids::Corpse), at);
    g_map.addThing(item(ids::WideCorpse), at);
    // The extent takes the longest reach on each axis: one corpse reaches one left and one up, the
    // wide one two left, which gives (2, 1).
    EXPECT_EQ(tile->getCoverExtent(), Size(2, 1));
    // No longer single sized (bit 3): the corpse is larger than a square.
    EXPECT_EQ(MapView::computeTileSignature(*tile), 0x73u | 2u << 8 | 1u << 12 | 2u << 16);

    const Position wall(101, 100, 7);
    g_map.addThing(item(ids::FullGround), wall);
    g_map.addThing(item(ids::Wall), wall);
    g_map.addThing(item(ids::Big), wall); // large, but no lying corpse
    EXPECT_EQ(g_map.getTile(wall)->getCoverExtent(), Size(0, 0));
    // Compared with the first tile, bit 2 is added by the full ground, bit 3 is missing because of
    // the large item, and bit 6 because the wall blocks the sight.
    EXPECT_EQ(MapView::computeTileSignature(*g_map.getTile(wall)), 0x1 | 0x2 | 0x4 | 0x10 | 0x20u);
}

// The scan sets a tile's count to zero when it reaches it, then adds one to the squares its
// corpses reach. Those lie to the left and above, on earlier diagonals, so their own reset is
// already over. Scanning in another order could wipe counts that were just added.
TEST_F(MapViewTest, ACachedTileCountsACoverOnTheSquaresItsCorpsesReachOver)
{
    for (int x = 97; x <= 101; ++x) {
        for (int y = 98; y <= 101; ++y)
            g_map.addThing(item(ids::Ground), {x, y, 7});
    }
    g_map.addThing(item(ids::Corpse), {100, 100, 7});     // reaches one column left and one row up
    g_map.addThing(item(ids::WideCorpse), {100, 101, 7}); // reaches two columns left
    view->setCameraPosition({100, 100, 7});
    view->updateVisibleTiles();

    const auto covers = [](int x, int y) { return g_map.getTile({x, y, 7})->getCoverCount(); };
    EXPECT_EQ(covers(99, 99), 1);
    EXPECT_EQ(covers(100, 99), 1);
    EXPECT_EQ(covers(99, 100), 1) << "covered from (100, 100); its own count was started afresh before";
    EXPECT_EQ(covers(99, 101), 1);
    EXPECT_EQ(covers(98, 101), 1);
    // A corpse does not cover its own square, and the wide corpse one row below reaches only to
    // the left.
    EXPECT_EQ(covers(100, 100), 0);
    EXPECT_EQ(covers(98, 100), 0);
    EXPECT_EQ(covers(97, 101), 0);
}

TEST_F(MapViewTest, WithHigherFloorsACompletelyCoveredTileIsLeftOut)
{
    g_map.addThing(item(ids::Ground), {105, 100, 7});
    // The floor 6 square that appears over (105, 100, 7) is (106, 101); the block adds the squares
    // to its left and above. It stays clear of (101, 101, 6), on the camera's line of sight, where
    // it would hide floor 6 itself.
    for (int x = 105; x <= 106; ++x) {
        for (int y = 100; y <= 101; ++y)
            g_map.addThing(item(ids::FullGround), {x, y, 6});
    }
    view->setCameraPosition({100, 100, 7});
    view->updateVisibleTiles();
    EXPECT_EQ(view->getVisibleTiles(7).size(), 1u) << "floors above the camera are not drawn";

    view->setDrawHigherFloors(true);
    EXPECT_TRUE(view->mustUpdateVisibleTiles());
    view->updateVisibleTiles();
    EXPECT_TRUE(view->getVisibleTiles(7).empty());
    EXPECT_EQ(view->getVisibleTiles(6).size(), 4u);
}

// Two flags are kept apart: a changed signature makes the whole tile list due, while a creature
// coming or going makes only the creature list due. draw() serves and clears both, so each step
// below draws before the next change is judged.
TEST_F(MapViewTest, ATileChangeRebuildsTheCacheUnlessOnlyItsCreaturesChanged)
{
    const Position at(100, 100, 7);
    view->setCameraPosition(at);
    g_map.addThing(item(ids::Ground), at);
    EXPECT_TRUE(view->mustUpdateVisibleTiles());
    view->draw();
    EXPECT_FALSE(view->mustUpdateVisibleTiles());
    EXPECT_TRUE(view->getVisibleCreatures().empty());

    // A creature steps on: only the list of visible creatures is due.
    auto creature = std::make_shared<TestCreature>(1);
    Outfit outfit;
    outfit.setId(1); // the data file's one creature type, a single square
    creature->setOutfit(outfit);
    g_map.addThing(creature, at);
    EXPECT_FALSE(view->mustUpdateVisibleTiles());
    EXPECT_TRUE(view->mustRefreshCreatures());
    view->draw();
    EXPECT_FALSE(view->mustRefreshCreatures());
    EXPECT_EQ(view->getVisibleCreatures(), CreatureVector{creature});

    g_map.removeThing(creature);
    EXPECT_FALSE(view->mustUpdateVisibleTiles());
    EXPECT_TRUE(view->mustRefreshCreatures());
    view->draw();
    EXPECT_TRUE(view->getVisibleCreatures().empty());

    // An item that leaves the cache as it is: the tile is drawn with it anyway.
    g_map.addThing(item(ids::Common), at);
    EXPECT_FALSE(view->mustUpdateVisibleTiles());
    // One that changes what the tile summarises: the sight through it.
    g_map.addThing(item(ids::Wall), at);
    EXPECT_TRUE(view->mustUpdateVisibleTiles());
    view->draw();

    // A square whose tile went away.
    view->onTileUpdate({300, 300, 7});
    EXPECT_TRUE(view->mustUpdateVisibleTiles());
    view->draw();

    // The map's centre moved.
    g_map.setCentralPosition({101, 100, 7});
    EXPECT_TRUE(view->mustUpdateVisibleTiles());
}
