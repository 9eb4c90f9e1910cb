#include "MapAreaFixture.h"

#include "framework/util/cast.h"

namespace {

class EveryPathSearchTest : public MapAreaTest
{
protected:
    void SetUp() override
    {
        MapAreaTest::SetUp();
        g_map.setCentralPosition(Position(100, 100, 7));
    }

    /// Ground tiles (speed 150) over a square of the map around the centre.
    static void field(int radius)
    {
        for (int y = 100 - radius; y <= 100 + radius; ++y) {
            for (int x = 100 - radius; x <= 100 + radius; ++x)
                ground(Position(x, y, 7));
        }
    }
    static PathFinder::EveryPathMap every(int maxDistance, const PathFinder::EveryPathOptions& options = {})
    {
        return PathFinder::findEveryPath(Position(100, 100, 7), maxDistance, options);
    }
};

TEST_F(EveryPathSearchTest, StartAloneAtDistanceZero)
{
    field(2);
    const auto result = every(0);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result.at("100,100,7"), (EveryPathStep{0, 0, -1, ""}));
}

TEST_F(EveryPathSearchTest, CostsFollowTheGroundUnlessIgnored)
{
    field(2);
    auto result = every(1);
    ASSERT_EQ(result.size(), 9u);
    EXPECT_EQ(result.at("101,100,7"), (EveryPathStep{150, 1, Qvc::East, "100,100,7"}));
    EXPECT_EQ(result.at("101,101,7"), (EveryPathStep{450, 1, Qvc::SouthEast, "100,100,7"}));

    result = every(2, {{"ignoreCost", "1"}});
    ASSERT_EQ(result.size(), 25u);
    for (const auto& [key, step] : result)
        EXPECT_EQ(step.cost, step.steps) << key;
    // A switch given as "0" or "" is off.
    EXPECT_EQ(every(1, {{"ignoreCost", "0"}}).at("101,101,7").cost, 450);
    EXPECT_EQ(every(1, {{"ignoreCost", ""}}).at("101,101,7").cost, 450);
    // Two orthogonal steps are cheaper than one diagonal.
    EXPECT_EQ(every(2).at("101,101,7"), (EveryPathStep{300, 2, Qvc::South, "101,100,7"}));
}

TEST_F(EveryPathSearchTest, BlockedSquaresAndTheOptionsThatLetThemThrough)
{
    field(1);
    ground(Position(101, 100, 7), {moreIds::NotPathable});
    ground(Position(99, 100, 7), {moreIds::NotWalkable});
    ground(Position(100, 99, 7), {moreIds::Stairs});
    auto creature = std::make_shared<TestCreature>(4);
    g_map.addThing(creature, Position(100, 101, 7));

    const auto has = [](const PathFinder::EveryPathMap& result, const char* key) { return result.contains(key); };
    auto result = every(1);
    EXPECT_EQ(result.size(), 5u); // the start and four diagonals
    EXPECT_FALSE(has(result, "101,100,7"));
    EXPECT_FALSE(has(result, "100,101,7"));

    EXPECT_TRUE(has(every(1, {{"ignoreNonPathable", "1"}}), "101,100,7"));
    EXPECT_FALSE(has(every(1, {{"ignoreNonPathable", "1"}}), "100,99,7")); // stairs stay blocked
    EXPECT_TRUE(has(every(1, {{"ignoreNonPathable", "1"}, {"ignoreStairs", "1"}}), "100,99,7"));
    EXPECT_TRUE(has(every(1, {{"ignoreNonWalkable", "1"}}), "99,100,7"));
    EXPECT_TRUE(has(every(1, {{"ignoreCreatures", "1"}}), "100,101,7"));
    // A not-pathable destination is reported.
    EXPECT_TRUE(has(every(1, {{"destination", "101,100,7"}}), "101,100,7"));

    result = every(1, {{"ignoreLastCreature", "1"}});
    EXPECT_EQ(result.at("100,101,7"), (EveryPathStep{100, 1, Qvc::South, "100,100,7"}));
}

TEST_F(EveryPathSearchTest, DestinationEndsTheSearchUnlessAMarginIsAsked)
{
    // Every step costs 1, so a square's steps are its distance from the start.
    field(6);
    using Options = PathFinder::EveryPathOptions;
    const auto full = every(6, Options{{"ignoreCost", "1"}});
    EXPECT_EQ(full.size(), 169u);
    const auto stopped = every(6, {{"ignoreCost", "1"}, {"destination", "101,100,7"}});
    EXPECT_LT(stopped.size(), 20u);
    EXPECT_TRUE(stopped.contains("101,100,7"));
    // With a margin the search goes on to four steps past the destination.
    const auto margin = every(6, {{"ignoreCost", "1"}, {"destination", "101,100,7"}, {"marginMax", ""}});
    EXPECT_EQ(margin.size(), 121u);
    // A destination that is not three numbers is ignored; a piece that is no number is an error.
    EXPECT_EQ(every(6, {{"ignoreCost", "1"}, {"destination", "101,100"}}).size(), full.size());
    EXPECT_THROW(every(6, {{"destination", "101,x,7"}}), stdext::cast_exception);
    EXPECT_THROW(every(6, {{"maxDistanceFrom", "1,2,3,four"}}), stdext::cast_exception);
}

TEST_F(EveryPathSearchTest, LimitsOnDistanceAndComplexity)
{
    field(6);
    const auto near = every(6, {{"ignoreCost", "1"}, {"maxDistanceFrom", "100,100,7,2"}});
    EXPECT_EQ(near.size(), 13u); // the squares within a straight distance of 2
    EXPECT_TRUE(near.contains("102,100,7"));
    EXPECT_FALSE(near.contains("102,101,7"));
    EXPECT_EQ(every(6, {{"ignoreCost", "1"}, {"maxDistanceFrom", "100,100,7,0"}}).size(), 169u);

    EXPECT_LT(every(6, {{"ignoreCost", "1"}, {"maxComplexity", "10"}}).size(), 10u);
    EXPECT_EQ(every(6, {{"ignoreCost", "1"}, {"maxComplexity", "-3"}}).size(), 169u);
    EXPECT_EQ(every(6, {{"ignoreCost", "1"}, {"maxComplexity", "lots"}}).size(), 169u);
}

TEST_F(EveryPathSearchTest, SquaresOutOfViewComeFromTheMinimap)
{
    // Central position at (100, 100): x 90..111 is in view. A row of minimap squares east of it.
    for (int x = 108; x <= 111; ++x)
        ground(Position(x, 100, 7));
    setMinimapTile(Position(112, 100, 7), {MinimapFlagSeen, 12, 20});
    setMinimapTile(Position(113, 100, 7), {0, 255, 10});
    const Position start(108, 100, 7);
    auto result = PathFinder::findEveryPath(start, 10, {{"ignoreCost", "1"}});
    EXPECT_TRUE(result.contains("112,100,7"));
    EXPECT_FALSE(result.contains("113,100,7"));
    result = PathFinder::findEveryPath(start, 10, {});
    EXPECT_EQ(result.at("112,100,7").cost, 150 * 3 + 200);
    result = PathFinder::findEveryPath(start, 10, {{"allowUnseen", "1"}});
    EXPECT_TRUE(result.contains("113,100,7"));
    result = PathFinder::findEveryPath(start, 10, {{"allowOnlyVisibleTiles", "1"}});
    EXPECT_FALSE(result.contains("112,100,7"));
}

} // namespace
