#include "client/draw/FramePacking.h"

#include <gtest/gtest.h>

namespace {

using framepacking::packRects;
using framepacking::scratchTiles;

Rect corners(int x1, int y1, int x2, int y2)
{
    return Rect(Point(x1, y1), Point(x2, y2));
}

TEST(FramePackingTest, TheScratchPictureIsTheSmallestPowerOfTwoRectangleThatHoldsTheCells)
{
    const struct
    {
        int cellWidth, cellHeight;
        long long needed;
        Size expected;
    } cases[] = {
        {1, 1, 1, {1, 1}},  // one tile
        {1, 1, 2, {1, 2}},  // equal areas: the smaller sides win, the first found on a tie
        {1, 1, 3, {2, 2}},  // 4 tiles: 2 x 2 has smaller sides than 1 x 4 and 4 x 1
        {4, 1, 12, {4, 4}}, // a 3-wide frame in 4-wide cells, three frames
        {2, 2, 4 * 40, {16, 16}}, {1, 1, 1024, {32, 32}}, // the whole scratch
        {1, 1, 1025, {32, 32}},                           // too many: the largest, and the cells past it stay empty
        {64, 1, 64, {32, 32}},                            // wider cells than the scratch
    };
    for (const auto& c : cases)
        EXPECT_EQ(scratchTiles(c.cellWidth, c.cellHeight, c.needed), c.expected)
            << c.cellWidth << "x" << c.cellHeight << " cells, " << c.needed << " tiles";
}

TEST(FramePackingTest, AnOpaqueTileIsPackedTwoPixelsIn)
{
    const auto packed = packRects({corners(0, 0, 31, 31)}, 2);
    ASSERT_EQ(packed.size(), 1u);
    EXPECT_EQ(packed[0], corners(2, 2, 33, 33));
}

TEST(FramePackingTest, PackedRectanglesKeepTheirSizeTheirAlignmentAndTwoPixelsApart)
{
    // Cells of a 2 x 2 scratch picture of 32-pixel frames, trimmed to various boxes.
    const std::vector<Rect> boxes = {
        corners(3, 5, 20, 30),   // 18 x 26
        corners(33, 1, 60, 9),   // 28 x 9
        corners(0, 0, -1, -1),   // empty
        corners(36, 40, 63, 63), // 28 x 24
        corners(7, 44, 8, 45),   // 2 x 2
    };
    for (const int alignment : {2, 8}) {
        const auto packed = packRects(boxes, alignment);
        ASSERT_EQ(packed.size(), boxes.size());
        EXPECT_EQ(packed[2], corners(0, 0, -1, -1)) << "an empty frame is not packed";
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (i == 2)
                continue;
            SCOPED_TRACE(testing::Message() << "alignment " << alignment << ", box " << i);
            EXPECT_EQ(packed[i].size(), boxes[i].size());
            EXPECT_EQ(packed[i].left() % alignment, boxes[i].left() % alignment);
            EXPECT_EQ(packed[i].top() % alignment, boxes[i].top() % alignment);
            EXPECT_GE(packed[i].left(), 1);
            EXPECT_GE(packed[i].top(), 1);
            for (size_t j = 0; j < boxes.size(); ++j) {
                if (j == i || j == 2)
                    continue;
                // At least two transparent pixels between any two frames.
                const bool apart = packed[i].right() + 2 < packed[j].left() ||
                                   packed[j].right() + 2 < packed[i].left() ||
                                   packed[i].bottom() + 2 < packed[j].top() || packed[j].bottom() + 2 < packed[i].top();
                EXPECT_TRUE(apart) << "boxes " << i << " and " << j;
            }
        }
    }
}

TEST(FramePackingTest, ShelvesFillTallestFirstAndWrapAtTheSquareRootOfTheArea)
{
    // Four 10 x 10 boxes and one 10 x 20: padded area 4 x 13 x 13 + 23 x 13 = 975, shelves 32 wide.
    const std::vector<Rect> boxes = {corners(0, 0, 9, 9), corners(0, 0, 9, 9), corners(0, 0, 9, 19),
                                     corners(0, 0, 9, 9), corners(0, 0, 9, 9)};
    const auto packed = packRects(boxes, 2);
    EXPECT_EQ(packed[2], corners(2, 2, 11, 21)) << "the tallest first";
    EXPECT_EQ(packed[0], corners(14, 2, 23, 11)) << "then the others in their order";
    EXPECT_EQ(packed[1], corners(2, 24, 11, 33)) << "a new shelf under the tallest of the first";
    EXPECT_EQ(packed[3], corners(14, 24, 23, 33));
    EXPECT_EQ(packed[4], corners(2, 36, 11, 45));
}

} // namespace
