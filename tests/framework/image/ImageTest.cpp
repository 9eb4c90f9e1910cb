#include "framework/image/Image.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Pixels = std::vector<uint8_t>;

ImagePtr imageOf(int width, int height, const Pixels& pixels)
{
    return std::make_shared<Image>(Size(width, height), 4, pixels.data());
}

TEST(ImageTest, NewImagesAreTransparentOrCopies)
{
    const Image blank(Size(3, 2));
    EXPECT_EQ(blank.getPixels(), Pixels(24, 0));
    EXPECT_EQ(blank.getBpp(), 4);
    const Pixels source = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(imageOf(2, 1, source)->getPixels(), source);

    // A buffer handed over is kept as it is, and fitted to the size when its length differs.
    Pixels owned = source;
    const uint8_t* const storage = owned.data();
    const Image kept(Size(2, 1), 4, std::move(owned));
    EXPECT_EQ(kept.getPixels().data(), storage);
    EXPECT_EQ(kept.getPixels(), source);
    EXPECT_EQ(Image(Size(1, 2), 4, Pixels{1, 2, 3}).getPixels(), (Pixels{1, 2, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Image(Size(1, 1), 4, Pixels(source)).getPixels(), (Pixels{1, 2, 3, 4}));
}

TEST(ImageTest, MipmapsAverageTheVisiblePixels)
{
    const struct
    {
        int width, height;
        Pixels pixels;
        int reducedWidth, reducedHeight;
        Pixels reduced;
    } cases[] = {
        // Three pixels count for the colour; the alpha is the sum over all four, quartered.
        {2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0}, 1, 1, {85, 85, 85, 191}},
        // Nothing below alpha 16 counts, for the colour nor for the alpha.
        {2, 2, {200, 200, 200, 15, 200, 200, 200, 15, 200, 200, 200, 15, 200, 200, 200, 15}, 1, 1, {0, 0, 0, 0}},
        // One pixel high: pairs along the row, by the same rule.
        {4,
         1,
         {10, 20, 30, 255, 30, 40, 50, 255, 0, 0, 0, 0, 90, 90, 90, 200},
         2,
         1,
         {20, 30, 40, 255, 90, 90, 90, 100}},
        {1, 2, {100, 0, 0, 255, 0, 0, 0, 0}, 1, 1, {100, 0, 0, 127}},
        {3, 3, Pixels(36, 255), 1, 1, {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        const ImagePtr image = imageOf(c.width, c.height, c.pixels);
        ASSERT_TRUE(image->nextMipmap());
        EXPECT_EQ(image->getSize(), Size(c.reducedWidth, c.reducedHeight));
        EXPECT_EQ(image->getPixels(), c.reduced) << c.width << "x" << c.height;
    }

    const ImagePtr single = imageOf(1, 1, {1, 2, 3, 4});
    EXPECT_FALSE(single->nextMipmap());
    EXPECT_EQ(single->getPixels(), (Pixels{1, 2, 3, 4}));
}

TEST(ImageTest, BlitSkipsTransparentPixelsAndPasteCopiesAll)
{
    const ImagePtr source = imageOf(2, 1, {0, 0, 0, 0, 9, 8, 7, 255});

    Image blitted(Size(3, 2), 4);
    std::fill(blitted.getPixels().begin(), blitted.getPixels().end(), 50);
    blitted.blit(Point(1, 1), source);
    const Pixels keep(4, 50);
    // Row 1: x = 1 keeps its pixel (source alpha 0), x = 2 takes the opaque one.
    EXPECT_EQ(Pixels(blitted.getPixels().begin() + 16, blitted.getPixels().begin() + 20), keep);
    EXPECT_EQ(Pixels(blitted.getPixels().begin() + 20, blitted.getPixels().end()), (Pixels{9, 8, 7, 255}));
    blitted.blit(Point(0, 0), nullptr);

    // Placed partly outside, only the pixels inside are written.
    Image edge(Size(2, 2), 4);
    edge.blit(Point(1, 1), imageOf(2, 2, Pixels(16, 255)));
    EXPECT_EQ(edge.getPixels(), (Pixels{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255}));

    Image pasted(Size(2, 1), 4, Pixels(8, 50).data());
    pasted.paste(imageOf(2, 1, {0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(pasted.getPixels(), Pixels(8, 0));
    pasted.paste(imageOf(3, 3, Pixels(36, 7)));
    EXPECT_EQ(pasted.getPixels(), Pixels(8, 7));
}

TEST(ImageTest, OverwriteMaskSplitsPixelsByTheMatchColour)
{
    const ImagePtr image = imageOf(3, 1, {255, 0, 255, 255, 255, 0, 254, 255, 1, 2, 3, 0});
    image->overwriteMask(Color(1.0f, 0.0f, 1.0f, 1.0f), Color(10, 20, 30, 40), Color(0, 0, 0, 0));
    EXPECT_EQ(image->getPixels(), (Pixels{10, 20, 30, 40, 0, 0, 0, 0, 0, 0, 0, 0}));
}

} // namespace
