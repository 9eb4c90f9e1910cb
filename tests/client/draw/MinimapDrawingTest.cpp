#include "client/draw/MinimapDrawing.h"
#include "client/map/Minimap.h"

#include "framework/graphics/GlFixture.h"
#include "framework/graphics/Painter.h"

namespace {

using Pixel = OffscreenGl::Pixel;

/// A 64 x 64 minimap at (100, 100) around (96, 96, 7) at 4 pixels per square: square (x, y) fills
/// the screen from (4x - 256, 4y - 256), four pixels each way.
class MinimapDrawingTest : public GlFixture
{
protected:
    static constexpr int kScale = 4;
    const Rect screen{100, 100, 64, 64};
    const Position center{96, 96, 7};
    const Color fill{20, 40, 60};

    void TearDown() override
    {
        minimapdraw::clearPictures();
        g_minimap.clean();
        GlFixture::TearDown();
    }

    void paint(int x, int y, uint8_t color)
    {
        MinimapBlock& block = g_minimap.getBlock(Position(x, y, 7));
        block.tiles[MinimapBlock::tileIndex(Position(x, y, 7))].color = color;
        block.mustUpdate = true;
    }

    void draw(float scale = kScale)
    {
        g_painter->clear(Color::black);
        minimapdraw::draw(g_minimap, screen, center, scale, fill);
        gl().finish();
    }

    /// The middle pixel of the square's four by four.
    Pixel square(int x, int y) { return pixel(x * kScale - 256 + 2, y * kScale - 256 + 2); }
};

TEST_F(MinimapDrawingTest, SquaresShowTheirColourCubeColoursOverTheFill)
{
    const struct
    {
        uint8_t color;
        Pixel expected;
    } cases[] = {
        {180, {255, 0, 0, 255}},  {30, {0, 255, 0, 255}},      {5, {0, 0, 255, 255}},
        {43, {51, 51, 51, 255}},  {215, {255, 255, 255, 255}}, {0, {0, 0, 0, 255}},
        {216, {0, 0, 0, 255}},    {254, {0, 0, 0, 255}}, // past the cube: black
        {255, {20, 40, 60, 255}},                        // no colour: the fill
    };
    int x = 90;
    for (const auto& c : cases)
        paint(x++, 96, c.color);
    draw();
    x = 90;
    for (const auto& c : cases)
        EXPECT_TRUE(near(square(x++, 96), c.expected)) << int(c.color);
    // Squares never written, in a block that exists, and beyond any block.
    EXPECT_TRUE(near(square(96, 100), {20, 40, 60, 255}));
    EXPECT_TRUE(near(pixel(101, 161), {20, 40, 60, 255}));
}

TEST_F(MinimapDrawingTest, APictureIsRebuiltOnlyWhenItsBlockAsksAndBlocksWithoutColourHaveNone)
{
    paint(90, 96, 180);
    MinimapBlock& block = g_minimap.getBlock(Position(90, 96, 7));
    EXPECT_EQ(minimapdraw::pictureOf(block), nullptr);
    draw();
    const TexturePtr first = minimapdraw::pictureOf(block);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(block.mustUpdate);

    draw();
    EXPECT_EQ(minimapdraw::pictureOf(block), first);

    paint(90, 96, 30);
    draw();
    EXPECT_NE(minimapdraw::pictureOf(block), first);
    EXPECT_TRUE(near(square(90, 96), {0, 255, 0, 255}));

    paint(90, 96, 255);
    draw();
    EXPECT_EQ(minimapdraw::pictureOf(block), nullptr);
    EXPECT_TRUE(near(square(90, 96), {20, 40, 60, 255}));
}

TEST_F(MinimapDrawingTest, ABlockMadeAfterACleanNeverShowsThePictureOfTheOneBefore)
{
    paint(90, 96, 180);
    draw();
    g_minimap.clean();
    // The new block has not asked for a picture: only a picture kept for a freed block could show.
    paint(90, 96, 30);
    g_minimap.getBlock(Position(90, 96, 7)).mustUpdate = false;
    draw();
    EXPECT_TRUE(near(square(90, 96), {0, 255, 0, 255}));
}

TEST_F(MinimapDrawingTest, BlocksOfOnePixelOrLessAndCentresOffTheFloorsDrawOnlyTheFill)
{
    // At 1/32 a block is two pixels: the square's block shows, at 1/64 it does not.
    for (int x = 64; x < 128; ++x)
        for (int y = 64; y < 128; ++y)
            paint(x, y, 180);
    draw(1.0f / 32.0f);
    EXPECT_TRUE(near(pixel(131, 131), {255, 0, 0, 255}));
    draw(1.0f / 64.0f);
    EXPECT_TRUE(near(pixel(131, 131), {20, 40, 60, 255}));

    g_painter->clear(Color::black);
    minimapdraw::draw(g_minimap, screen, Position(96, 96, 16), kScale, fill);
    gl().finish();
    EXPECT_TRUE(near(pixel(128, 128), {20, 40, 60, 255}));
}

TEST_F(MinimapDrawingTest, BlocksStayInsideTheClipOfTheWidgetsAround)
{
    for (int x = 89; x <= 104; ++x)
        paint(x, 96, 180);
    const Rect clip(100, 100, 32, 64);
    g_painter->setClipRect(clip);
    draw();
    EXPECT_TRUE(near(square(90, 96), {255, 0, 0, 255}));
    EXPECT_TRUE(near(square(100, 96), {0, 0, 0, 255})); // outside the clip: the cleared screen
    EXPECT_EQ(g_painter->getClipRect(), clip);
    g_painter->setClipRect(Rect());
}

} // namespace
