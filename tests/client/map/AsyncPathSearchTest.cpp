/*
 * Exercises a path search that runs on a worker thread and hands its result back as an event, so
 * nothing reaches the caller until the main thread polls its dispatcher. The fixture adds the
 * worker to the map fixture, and its helpers start a search, wait for the worker and then poll, in
 * that order. The tests cover searches with nothing to explore, paths over minimap squares, paths
 * over tiles of the map, and searches that overlap with writes to the minimap.
 */
#include "MapAreaFixture.h"

#include "framework/core/AsyncDispatcher.h"

#include <thread>

namespace {

class AsyncPathSearchTest : public MapAreaTest
{
protected:
    // The map data is ready before the worker starts, and TearDown goes in reverse, so the worker
    // has stopped before the data it may be reading is cleaned.
    void SetUp() override
    {
        MapAreaTest::SetUp();
        g_asyncDispatcher.init();
    }
    void TearDown() override
    {
        g_asyncDispatcher.terminate();
        MapAreaTest::TearDown();
    }

    /// Starts a search and answers its result once the worker is done and the event has run.
    PathFindResultPtr search(const Position& start, const Position& goal)
    {
        // The callback captures these locals by reference, so this function must not return before
        // the event has run. If the event does not come, the result stays null and the thread
        // check below fails.
        PathFindResultPtr result;
        std::thread::id callbackThread;
        PathFinder::findPathAsync(start, goal, [&](const PathFindResultPtr& r) {
            result = r;
            callbackThread = std::this_thread::get_id();
        });
        settle();
        EXPECT_EQ(callbackThread, std::this_thread::get_id());
        return result;
    }

    /// Waits for the worker to run out what is queued before now, then runs the main thread's events.
    static void settle()
    {
        // The empty task is queued behind the searches, so once it is done their events are
        // waiting in the dispatcher. Polling first could miss a search still under way.
        g_asyncDispatcher.schedule([] {}).wait();
        g_dispatcher.poll();
    }

    /// Walls all around a corridor one square high from `left` to `right` on the minimap.
    static void corridor(const Position& left, int length)
    {
        // For a length of 5 the upper and lower rows are 7 squares long, which closes the corners
        // to diagonal steps as well. The corridor's own squares are left for the caller to fill.
        paintMinimap(left.translated(-1, -1), {std::string(size_t(length + 2), '#')});
        paintMinimap(left.translated(-1, 1), {std::string(size_t(length + 2), '#')});
        paintMinimap(left.translated(-1, 0), {"#"});
        paintMinimap(left.translated(length, 0), {"#"});
    }
};

// A goal equal to the start and a goal on another floor both still answer through the callback,
// with a result that says why there is no path.
TEST_F(AsyncPathSearchTest, ResultsOfSearchesThatCannotStart)
{
    const PathFindResultPtr same = search(Position(10, 10, 7), Position(10, 10, 7));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->status, Qvc::PathFindResultSamePosition);

    const PathFindResultPtr floors = search(Position(10, 10, 7), Position(12, 10, 6));
    ASSERT_NE(floors, nullptr);
    EXPECT_EQ(floors->status, Qvc::PathFindResultNoWay);
    EXPECT_TRUE(floors->path.empty());
    EXPECT_EQ(floors->complexity, 0);
    EXPECT_EQ(floors->start, Position(10, 10, 7));
    EXPECT_EQ(floors->destination, Position(12, 10, 6));
}

TEST_F(AsyncPathSearchTest, TheCallbackWaitsForTheMainThread)
{
    paintMinimap(Position(10, 10, 7), {"...."});
    int calls = 0;
    PathFinder::findPathAsync(Position(10, 10, 7), Position(13, 10, 7), [&](const PathFindResultPtr&) { ++calls; });
    // The worker has finished after this wait, so a count still at 0 shows that it did not run the
    // callback itself.
    g_asyncDispatcher.schedule([] {}).wait();
    EXPECT_EQ(calls, 0);
    g_dispatcher.poll();
    EXPECT_EQ(calls, 1);
}

TEST_F(AsyncPathSearchTest, PathsOverTheMinimapStopBeforeTheFirstUnseenSquare)
{
    // The row starts at x 20 and the goal is x 24. With "..uuu" square 21 is seen and 22 is not,
    // so the path is one step and the status is still Ok. A seen but blocked square at 22 shuts
    // the corridor instead, giving NoWay and no path.
    const struct
    {
        const char* name;
        std::string row;
        Qvc::PathFindResult status;
        std::string path;
    } cases[] = {
        {"seen all the way", ".....", Qvc::PathFindResultOk, "E E E E"},
        {"second step unseen", "..uuu", Qvc::PathFindResultOk, "E"},
        {"third step unseen", "...u.", Qvc::PathFindResultOk, "E E"},
        {"not walkable", "..#..", Qvc::PathFindResultNoWay, ""},
        {"not pathable", "..p..", Qvc::PathFindResultNoWay, ""},
        {"blocking bit of the file", "..x..", Qvc::PathFindResultNoWay, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_minimap.clean();
        const Position start(20, 20, 7);
        corridor(start, 5);
        paintMinimap(start, {c.row});
        const PathFindResultPtr result = search(start, start.translated(4, 0));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(steps(result->path), c.path);
        EXPECT_GT(result->complexity, 0);
    }
}

TEST_F(AsyncPathSearchTest, TilesInViewAreCopiedBeforeTheSearch)
{
    // Brings the corridor into view, so its squares are read from the map's tiles; the minimap
    // holds only the walls.
    g_map.setCentralPosition(Position(100, 100, 7));
    const Position start(100, 100, 7);
    corridor(start, 5);
    for (int x = 100; x <= 104; ++x)
        ground(Position(x, 100, 7));
    // A blocked goal still counts as the goal; a blocked square on the way does not.
    g_map.addThing(item(moreIds::NotWalkable), Position(104, 100, 7));
    PathFindResultPtr result = search(start, Position(104, 100, 7));
    EXPECT_EQ(result->status, Qvc::PathFindResultOk);
    EXPECT_EQ(steps(result->path), "E E E E");

    g_map.addThing(item(moreIds::NotPathable), Position(102, 100, 7));
    result = search(start, Position(104, 100, 7));
    EXPECT_EQ(result->status, Qvc::PathFindResultNoWay);

    // The copy is taken when the search starts: a later change of the map does not reach it.
    g_map.cleanTile(Position(102, 100, 7));
    ground(Position(102, 100, 7));
    PathFindResultPtr late;
    PathFinder::findPathAsync(start, Position(104, 100, 7), [&](const PathFindResultPtr& r) { late = r; });
    // The worker may or may not have run by now. The result must be Ok either way, because the
    // search works on its copy.
    g_map.addThing(item(moreIds::NotPathable), Position(102, 100, 7));
    settle();
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->status, Qvc::PathFindResultOk);
}

TEST_F(AsyncPathSearchTest, SearchesRunWhileTheMinimapChanges)
{
    const Position start(200, 200, 7);
    paintMinimap(start, std::vector<std::string>(40, std::string(40, '.')));
    // Writing this plain ground over the field leaves it walkable, so each search must succeed
    // whatever the timing.
    const TilePtr tile = ground(Position(300, 300, 7));
    std::vector<PathFindResultPtr> results;
    // The goals go up the east edge from (239, 239) to (239, 220). The callbacks run inside
    // settle() on this thread, so `results` needs no lock.
    for (int i = 0; i < 20; ++i)
        PathFinder::findPathAsync(start, start.translated(39, 39 - i),
                                  [&](const PathFindResultPtr& r) { results.push_back(r); });
    // The main thread keeps writing the squares the worker reads, and adding blocks, meanwhile.
    for (int i = 0; i < 4000; ++i) {
        // The 4000 writes sweep the 1600 squares two and a half times; i = 1641 gives (201, 201).
        g_minimap.updateTile(Position(200 + i % 40, 200 + (i / 40) % 40, 7), tile);
        if (i % 40 == 0)
            g_minimap.updateTile(Position(1000 + i, 1000, 7), tile);
    }
    settle();
    ASSERT_EQ(results.size(), 20u);
    for (const PathFindResultPtr& result : results)
        EXPECT_EQ(result->status, Qvc::PathFindResultOk);
}

} // namespace
