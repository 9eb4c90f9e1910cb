/*
 * Tests rectangle geometry on integer pixels: intersection, alignment inside another rectangle,
 * and centring. Expected values depend on corners being inclusive and on integer division, so a
 * change to either shows up as results one pixel off.
 */
#include "framework/util/rect.h"

#include <gtest/gtest.h>

namespace {

Rect corners(int x1, int y1, int x2, int y2)
{
    // Both corners belong to the rect, so (0, 0)-(99, 49) is 100 x 50.
    return Rect(Point(x1, y1), Point(x2, y2));
}

TEST(RectTest, IntersectionTakesTheOverlapAndANullRectAsNoLimit)
{
    const struct
    {
        Rect a, b, expected;
    } cases[] = {
        {corners(0, 0, 99, 49), corners(50, 20, 199, 99), corners(50, 20, 99, 49)},
        {corners(0, 0, 9, 9), corners(20, 20, 29, 29), corners(20, 20, 9, 9)}, // apart: invalid
        {Rect(), corners(5, 5, 10, 10), corners(5, 5, 10, 10)},
        {corners(5, 5, 10, 10), Rect(), corners(5, 5, 10, 10)},
        {corners(3, 3, 2, 2), corners(0, 0, 9, 9), corners(0, 0, 9, 9)},           // null at (3, 3): no limit
        {corners(30, 30, 10, 10), corners(0, 0, 19, 19), corners(10, 10, 19, 19)}, // inside out: put right
        {corners(0, 0, 99, 99), corners(10, 10, 10, 10), corners(10, 10, 10, 10)},
    };
    // Each pair is intersected both ways round, as the order of the operands must not matter.
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.intersection(c.b), c.expected) << c.a << " with " << c.b;
        EXPECT_EQ(c.b.intersection(c.a), c.expected) << c.b << " with " << c.a;
    }
    EXPECT_FALSE(corners(0, 0, 9, 9).intersection(corners(20, 20, 29, 29)).isValid());
}

TEST(RectTest, AlignInPlacesOnTheNineAnchorsAndLeavesOtherValuesAlone)
{
    // A 16 x 8 rect in the outer (100, 50)-(139, 69), 40 x 20, centre (119, 59).
    const Rect outer = corners(100, 50, 139, 69);
    // The far edges are inclusive: at the bottom right, x = 139 - 16 + 1 = 124 and y = 69 - 8 + 1
    // = 62. The last four values match no anchor, so the rect stays at (7, 3).
    const struct
    {
        int align;
        Point topLeft;
    } cases[] = {
        {5, {100, 50}},  {6, {124, 50}},  {9, {100, 62}},  {10, {124, 62}}, {20, {112, 50}},
        {24, {112, 62}}, {33, {100, 56}}, {34, {124, 56}}, {48, {112, 56}}, {0, {7, 3}},
        {1, {7, 3}},     {16, {7, 3}},    {63, {7, 3}},
    };
    for (const auto& c : cases) {
        Rect rect(7, 3, 16, 8);
        rect.alignIn(outer, c.align);
        EXPECT_EQ(rect.topLeft(), c.topLeft) << "align " << c.align;
        EXPECT_EQ(rect.size(), Size(16, 8)) << "align " << c.align;
    }

    // Centring divides toward zero, also on negative coordinates.
    Rect icon(0, 0, 16, 16);
    icon.moveCenter(corners(0, 0, 39, 19).center());
    EXPECT_EQ(icon, corners(12, 2, 27, 17));
    // The centre is -9 / 2 = -4 and the icon's own centre lies 7 from its corner, giving -11;
    // rounding down would give -12.
    icon.moveCenter(corners(-9, -9, 0, 0).center());
    EXPECT_EQ(icon.topLeft(), Point(-11, -11));
}

} // namespace
