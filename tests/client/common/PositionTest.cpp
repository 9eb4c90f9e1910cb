/*
 * Checks positions by value: which are valid, which lie on the map, how diagonal steps move them,
 * and how the angle and direction from one square to another come out. Y grows southwards and a
 * smaller z is a higher floor.
 */
#include "client/common/Position.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(PositionTest, ValidityAndMapRange)
{
    EXPECT_FALSE(Position().isValid());
    EXPECT_EQ(Position(), Position(65535, 65535, 255));
    EXPECT_TRUE(Position(65534, 100, 7).isMapPosition());
    EXPECT_TRUE(Position(65535, 100, 7).isValid());
    EXPECT_FALSE(Position(65535, 100, 7).isMapPosition());
    // Validity and map range differ: floor 16 is valid, yet the map ends at floor 15.
    EXPECT_TRUE(Position(100, 100, 16).isValid());
    EXPECT_FALSE(Position(100, 100, 16).isMapPosition());
    EXPECT_FALSE(Position(-1, 100, 7).isMapPosition());
    EXPECT_EQ(Position(1, 2, 7).hash(), 131111u);
    // The floors differ by 5, more than the expected 3, so the floor plays no part in the
    // distance.
    EXPECT_EQ(Position(10, 10, 7).distanceTo(Position(13, 8, 2)), 3);
    EXPECT_EQ(Position(10, 10, 7).translated(-1, 2, 1), Position(9, 12, 8));
}

TEST(PositionTest, DiagonalStepsStopAtTheEdgesOfTheWorld)
{
    Position up(10, 10, 7);
    EXPECT_TRUE(up.stepUpDiagonal());
    EXPECT_EQ(up, Position(11, 11, 6));
    Position down(10, 10, 7);
    EXPECT_TRUE(down.stepDownDiagonal());
    EXPECT_EQ(down, Position(9, 9, 8));

    // One edge has x at its highest and the other is on the top floor; a refused step must leave
    // all three coordinates as they were.
    for (Position edge : {Position(65535, 10, 7), Position(10, 10, 0)}) {
        const Position before = edge;
        EXPECT_FALSE(edge.stepUpDiagonal());
        EXPECT_EQ(edge, before);
    }
    for (Position edge : {Position(0, 10, 7), Position(10, 10, 15)}) {
        const Position before = edge;
        EXPECT_FALSE(edge.stepDownDiagonal());
        EXPECT_EQ(edge, before);
    }
}

TEST(PositionTest, AnglesFromOneSquareToAnother)
{
    // Angles run anticlockwise from East in radians: North is a quarter turn, 1.5708, and
    // South-East seven eighths, 5.4978. The same square has no angle and gives -1, even across
    // floors.
    const Position from(10, 10, 7);
    EXPECT_FLOAT_EQ(getAngleFromPos(from, {11, 10, 7}), 0.0f);
    EXPECT_NEAR(getAngleFromPos(from, {10, 9, 7}), 1.5708f, 1e-4);
    EXPECT_NEAR(getAngleFromPos(from, {11, 11, 7}), 5.4978f, 1e-4);
    EXPECT_FLOAT_EQ(getAngleFromPos(from, {10, 10, 3}), -1.0f);
    EXPECT_LT(getAngleFromPos(from, {11, 10000, 7}), 6.2831855f);
}

TEST(PositionTest, DirectionsFromOneSquareToAnother)
{
    const Position from(10, 10, 7);
    // Each direction spans 45 degrees around its axis. Two squares east and one north is about
    // 26.6 degrees, past the 22.5 limit, so North-East; three east and one north is about 18.4, so
    // East.
    const struct
    {
        Position to;
        Qvc::Direction direction;
    } cases[] = {
        {{10, 10, 3}, Qvc::East},      {{10, 10, 7}, Qvc::East},     {{11, 10, 7}, Qvc::East},
        {{11, 9, 7}, Qvc::NorthEast},  {{10, 9, 7}, Qvc::North},     {{9, 9, 7}, Qvc::NorthWest},
        {{9, 10, 7}, Qvc::West},       {{9, 11, 7}, Qvc::SouthWest}, {{10, 11, 7}, Qvc::South},
        {{11, 11, 7}, Qvc::SouthEast}, {{12, 9, 7}, Qvc::NorthEast}, {{13, 9, 7}, Qvc::East},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getDirectionFromPos(from, c.to), c.direction) << c.to.x << "," << c.to.y << "," << c.to.z;
}

} // namespace
