/*
 * Checks the geometry CoordsBuffer stores for rectangles, quads and repeated tiles, first by
 * reading its arrays and then by drawing through the global painter and reading pixels back. Only
 * the tests built on GlFixture draw. Vertex order is compared exactly, so splitting a rectangle
 * into other triangles fails here even if the picture stays the same.
 */
#include "framework/graphics/CoordsBuffer.h"
#include "framework/graphics/GlFixture.h"
#include "framework/graphics/Painter.h"

#include <vector>

namespace {

std::vector<float> vertices(const CoordsBuffer& buffer)
{
    // A vertex is two floats, x then y, so the range ends at twice the vertex count.
    return {buffer.getVertexArray(), buffer.getVertexArray() + buffer.getVertexCount() * 2};
}

std::vector<float> texCoords(const CoordsBuffer& buffer)
{
    return {buffer.getTextureCoordArray(), buffer.getTextureCoordArray() + buffer.getTextureCoordCount() * 2};
}

} // namespace

TEST(CoordsBufferTest, RectanglesCoverThePixelsUpToTheRightAndBottomEdges)
{
    CoordsBuffer buffer;
    buffer.addRect(Rect(0, 0, 10, 10), Rect(2, 3, 4, 5));
    // Two triangles share the diagonal from top right to bottom left. Texture edges are origin
    // plus size: 2 + 4 = 6 across, 3 + 5 = 8 down.
    EXPECT_EQ(vertices(buffer), (std::vector<float>{0, 0, 10, 0, 0, 10, 0, 10, 10, 0, 10, 10}));
    EXPECT_EQ(texCoords(buffer), (std::vector<float>{2, 3, 6, 3, 2, 8, 2, 8, 6, 3, 6, 8}));

    buffer.clear();
    buffer.addQuad(Rect(1, 2, 3, 4), Rect(0, 0, 8, 8));
    // The upside-down quad swaps the y of its vertices, 6 before 2, and keeps the texture
    // coordinates in their usual order.
    buffer.addUpsideDownQuad(Rect(1, 2, 3, 4), Rect(0, 0, 8, 8));
    EXPECT_EQ(vertices(buffer), (std::vector<float>{1, 2, 4, 2, 1, 6, 4, 6, 1, 6, 4, 6, 1, 2, 4, 2}));
    EXPECT_EQ(texCoords(buffer), (std::vector<float>{0, 0, 8, 0, 0, 8, 8, 8, 0, 0, 8, 0, 0, 8, 8, 8}));

    buffer.clear();
    buffer.addRect(Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), 0xff0000ffu);
    EXPECT_EQ(buffer.getColorCount(), 6);
    EXPECT_EQ(buffer.getColorArray()[5], 0xff0000ffu);
}

TEST(CoordsBufferTest, RepeatedRectsCropTheLastTileInsteadOfScaling)
{
    struct Case
    {
        Rect dest, src;
        std::vector<float> expectedTexRights; // right texture edge of each tile
        int expectedTiles;
    };
    // In the first case 25 pixels hold tiles of 10, 10 and 5, so the last one samples up to 4 + 5
    // = 9, not 14.
    const Case cases[] = {
        {Rect(0, 0, 25, 10), Rect(4, 0, 10, 10), {14, 14, 9}, 3},
        {Rect(0, 0, 20, 10), Rect(0, 0, 10, 10), {10, 10}, 2},
        {Rect(0, 0, 5, 5), Rect(0, 0, 10, 10), {5}, 1},
    };
    for (const Case& c : cases) {
        CoordsBuffer buffer;
        buffer.addRepeatedRects(c.dest, c.src);
        ASSERT_EQ(buffer.getVertexCount(), c.expectedTiles * 6) << c.dest;
        // A tile is six vertices of two floats, hence the step of 12; offset 2 is the x of its top
        // right corner.
        for (int tile = 0; tile < c.expectedTiles; ++tile)
            EXPECT_EQ(buffer.getTextureCoordArray()[tile * 12 + 2], c.expectedTexRights[tile])
                << c.dest << " tile " << tile;
        // The last tile's right vertex edge is the destination's right edge.
        EXPECT_EQ(buffer.getVertexArray()[(c.expectedTiles - 1) * 12 + 2], float(c.dest.right() + 1));
    }

    CoordsBuffer nothing;
    nothing.addRepeatedRects(Rect(), Rect(0, 0, 4, 4));
    nothing.addRepeatedRects(Rect(0, 0, 4, 4), Rect());
    EXPECT_EQ(nothing.getVertexCount(), 0);
}

using CoordsBufferGlTest = GlFixture;

TEST_F(CoordsBufferGlTest, BoundingRectCoversTheBorderPixelsExactlyOnce)
{
    g_painter->clear(Color(0, 0, 0));
    // Additive blending shows any pixel covered twice as brighter.
    g_painter->setCompositionMode(Painter::CompositionMode_Add);
    g_painter->setColor(Color(100, 100, 100));
    g_painter->drawBoundingRect(Rect(0, 0, 10, 10), 1);
    gl().finish();

    int covered = 0;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const auto p = pixel(x, y);
            const bool border = x < 10 && y < 10 && (x == 0 || y == 0 || x == 9 || y == 9);
            EXPECT_TRUE(near(p, border ? OffscreenGl::Pixel{100, 100, 100, 0} : OffscreenGl::Pixel{0, 0, 0, 0}))
                << x << "," << y;
            covered += p[0] != 0;
        }
    }
    // A ring one pixel thick in 10 x 10 has 4 * 10 - 4 = 36 pixels.
    EXPECT_EQ(covered, 36);
}

TEST_F(CoordsBufferGlTest, HardwareCachingUploadsLargeBuffersOnceUntilTheNextAdd)
{
    g_painter->setColor(Color(255, 0, 0));
    CoordsBuffer small, large;
    small.enableHardwareCaching();
    large.enableHardwareCaching();
    for (int i = 0; i < 6; ++i)
        small.addRect(Rect(i * 2, 0, 1, 1));
    small.addQuad(Rect(0, 10, 2, 2), Rect(0, 0, 2, 2));
    // These 6 * 6 + 4 = 40 vertices are too few to be uploaded, while the 8 * 6 = 48 of the large
    // buffer are enough.
    ASSERT_EQ(small.getVertexCount(), 40);
    for (int i = 0; i < 8; ++i)
        large.addRect(Rect(i * 4, 30, 2, 2));
    ASSERT_EQ(large.getVertexCount(), 48);

    g_graphics.beginFrame();
    g_painter->drawFillCoords(small);
    g_painter->drawFillCoords(small);
    EXPECT_EQ(g_graphics.getVboUploads(), 0);
    EXPECT_FALSE(small.isHardwareCached());

    g_painter->drawFillCoords(large);
    g_painter->drawFillCoords(large);
    EXPECT_EQ(g_graphics.getVboUploads(), 1);
    EXPECT_TRUE(large.isHardwareCached());
    gl().finish();
    EXPECT_TRUE(near(pixel(1, 31), {255, 0, 0, 0})) << "drawn from the GL buffer";

    // Adding geometry makes the uploaded copy stale, so the next draw uploads again. The five draw
    // calls are two small and three large.
    large.addRect(Rect(100, 100, 2, 2));
    g_painter->drawFillCoords(large);
    EXPECT_EQ(g_graphics.getVboUploads(), 2);
    EXPECT_EQ(g_graphics.getDrawCalls(), 5);
}
