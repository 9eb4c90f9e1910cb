/*
 * Checks PathFinder::findPath for its status and its exact steps. Squares in the map's view are
 * judged by their tiles, and a square there without a tile blocks; squares outside it are judged
 * by the minimap. Tests therefore either paint the minimap from rows of characters or set the
 * central position and lay ground. In the rows, a dot is free, # not walkable, p not pathable and
 * u unseen.
 */
#include "MapAreaFixture.h"

namespace {

class PathFinderTest : public MapAreaTest
{
protected:
    // Turns the directions into text such as "E E S", so that a failed check prints a readable
    // path. The last two parameters are in the opposite order to findPath's, because the flags
    // vary more often here than the limit.
    static std::pair<std::string, Qvc::PathFindResult> find(const Position& start, const Position& goal, int flags = 0,
                                                            int maxComplexity = 10000)
    {
        const auto [path, status] = PathFinder::findPath(start, goal, maxComplexity, flags);
        return {steps(path), status};
    }
};

using Result = std::pair<std::string, Qvc::PathFindResult>;

TEST_F(PathFinderTest, StatusesOfSearchesThatCannotStart)
{
    paintMinimap(Position(0, 0, 7), std::vector<std::string>(20, std::string(20, '.')));
    // Painted over the free field, so the order matters: (15, 15) becomes not walkable and (16,
    // 15) unseen.
    paintMinimap(Position(15, 15, 7), {"#u"});
    EXPECT_EQ(find(Position(10, 10, 7), Position(10, 10, 7)), Result("", Qvc::PathFindResultSamePosition));
    EXPECT_EQ(find(Position(10, 10, 7), Position(10, 10, 6)), Result("", Qvc::PathFindResultImpossible));
    EXPECT_EQ(find(Position(10, 10, 7), Position(15, 15, 7)), Result("", Qvc::PathFindResultNoWay));
    // The way is open in both searches, and only the complexity limit ends them: 0 does not allow
    // the 8 squares east, nor 5 the 17 by 17 squares to the far corner.
    EXPECT_EQ(find(Position(10, 10, 7), Position(18, 10, 7), 0, 0), Result("", Qvc::PathFindResultTooFar));
    EXPECT_EQ(find(Position(1, 1, 7), Position(18, 18, 7), 0, 5), Result("", Qvc::PathFindResultTooFar));
    // An unseen goal needs the flag that allows unseen squares.
    EXPECT_EQ(find(Position(16, 14, 7), Position(16, 15, 7)), Result("", Qvc::PathFindResultNoWay));
    EXPECT_EQ(find(Position(16, 14, 7), Position(16, 15, 7), PathFinder::AllowUnseen),
              Result("S", Qvc::PathFindResultOk));

    // A square in view without a tile is no goal.
    g_map.setCentralPosition(Position(100, 100, 7));
    ground(Position(100, 100, 7));
    EXPECT_EQ(find(Position(100, 100, 7), Position(101, 100, 7)), Result("", Qvc::PathFindResultNoWay));
}

TEST_F(PathFinderTest, GoldenPathsOnTheMinimap)
{
    const struct
    {
        const char* name;
        std::vector<std::string> rows;
        Point goal;
        int flags;
        // A diagonal step costs more than two straight ones: the open field gives "E S" for the
        // goal (1, 1), and the maze takes 14 straight steps without cutting a corner. "SE" appears
        // only where both squares beside it are blocked, which does not stop the diagonal.
        Result expected;
    } cases[] = {
        {"open field", std::vector<std::string>(5, "....."), {1, 1}, 0, {"E S", Qvc::PathFindResultOk}},
        {"straight line", std::vector<std::string>(5, "....."), {4, 0}, 0, {"E E E E", Qvc::PathFindResultOk}},
        {"maze",
         {"....#", "###.#", "....#", ".####", "....."},
         {4, 4},
         0,
         {"E E E S S W W W S S E E E E", Qvc::PathFindResultOk}},
        {"diagonal squeeze", {".#", "#."}, {1, 1}, 0, {"SE", Qvc::PathFindResultOk}},
        {"walled in", {".#.", "##.", "..."}, {2, 2}, 0, {"", Qvc::PathFindResultNoWay}},
        {"unseen gap", {"..u.."}, {4, 0}, 0, {"", Qvc::PathFindResultNoWay}},
        {"unseen gap allowed", {"..u.."}, {4, 0}, PathFinder::AllowUnseen, {"E E E E", Qvc::PathFindResultOk}},
        {"not pathable", {"..p.."}, {4, 0}, 0, {"", Qvc::PathFindResultNoWay}},
        {"not pathable allowed", {"..p.."}, {4, 0}, PathFinder::AllowNotPathable, {"E E E E", Qvc::PathFindResultOk}},
        {"not walkable", {"..#.."}, {4, 0}, 0, {"", Qvc::PathFindResultNoWay}},
        {"not walkable allowed", {"..#.."}, {4, 0}, PathFinder::AllowNotWalkable, {"E E E E", Qvc::PathFindResultOk}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Squares left from the 5 by 5 field would offer a way round the obstacle in the
        // single-row cases. After cleaning, everything outside the painted rows is unseen and
        // blocks without AllowUnseen.
        g_minimap.clean();
        const Position corner(20, 20, 7);
        paintMinimap(corner, c.rows);
        EXPECT_EQ(find(corner, corner.translated(c.goal.x, c.goal.y), c.flags), c.expected);
    }
}

TEST_F(PathFinderTest, SquaresInViewAreReadFromTheTiles)
{
    auto creature = std::make_shared<TestCreature>(9);
    const struct
    {
        const char* name;
        std::function<void(const Position&)> obstacle;
        // The one flag that lets the search pass this obstacle; without it the corridor has no way
        // round.
        int flag;
    } cases[] = {
        {"creature", [&](const Position& pos) { g_map.addThing(creature, pos); }, PathFinder::IgnoreCreatures},
        {"not walkable", [](const Position& pos) { g_map.addThing(item(moreIds::NotWalkable), pos); },
         PathFinder::AllowNotWalkable},
        {"not pathable", [](const Position& pos) { g_map.addThing(item(moreIds::NotPathable), pos); },
         PathFinder::AllowNotPathable},
    };
    g_map.setCentralPosition(Position(100, 100, 7));
    // A corridor of tiles; the squares in view around it have no tiles and block.
    for (int x = 100; x <= 104; ++x)
        ground(Position(x, 100, 7));
    const Position start(100, 100, 7);
    const Position goal(104, 100, 7);
    EXPECT_EQ(find(start, goal), Result("E E E E", Qvc::PathFindResultOk));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Position middle(102, 100, 7);
        c.obstacle(middle);
        EXPECT_EQ(find(start, goal), Result("", Qvc::PathFindResultNoWay));
        EXPECT_EQ(find(start, goal, c.flag), Result("E E E E", Qvc::PathFindResultOk));
        // Empties the square and lays new ground, since an obstacle left from one case would still
        // block the next, whose flag does not cover it.
        g_map.cleanTile(middle);
        ground(middle);
    }
    // A creature on the goal blocks unless creatures are ignored.
    g_map.addThing(creature, goal);
    EXPECT_EQ(find(start, goal), Result("", Qvc::PathFindResultNoWay));
    EXPECT_EQ(find(start, goal, PathFinder::IgnoreCreatures), Result("E E E E", Qvc::PathFindResultOk));
}

TEST_F(PathFinderTest, FindsALongPathAcrossViewAndMinimap)
{
    // The way leaves the squares in view and goes on over the minimap.
    g_map.setCentralPosition(Position(100, 100, 7));
    for (int x = 100; x <= 111; ++x)
        ground(Position(x, 100, 7));
    // Starts where the ground ends. These squares must lie outside the view, because in view they
    // would block for want of a tile.
    paintMinimap(Position(112, 100, 7), {std::string(30, '.')});
    const auto [path, status] = PathFinder::findPath(Position(100, 100, 7), Position(141, 100, 7), 10000, 0);
    EXPECT_EQ(status, Qvc::PathFindResultOk);
    // 11 steps on the laid tiles, x 100 to 111, and 30 on the minimap, up to x 141.
    EXPECT_EQ(path, std::vector<Qvc::Direction>(41, Qvc::East));
}

} // namespace
