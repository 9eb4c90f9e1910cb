/*
 * Tests the light drawing in two layers. Plain tests check colour conversion and the generated
 * bubble image as numbers; fixture tests size a view, add sources and read the composed screen
 * back from GL. Most pixel tests go through one helper that redraws the light map and then the
 * screen, so a direct pixel read after it looks at the picture that call left behind. A change to
 * the sources, the global light or the blend equation therefore shows only after the next
 * composing call.
 */
#include "client/views/LightView.h"

#include "framework/graphics/Batcher.h"
#include "framework/graphics/GlFixture.h"
#include "framework/graphics/Texture.h"
#include "framework/image/Image.h"

#include <climits>

namespace {

class LightViewTest : public GlFixture
{
protected:
    /// The light map composed over a white screen: the screen then shows the light map itself.
    OffscreenGl::Pixel composedAt(LightView& view, const Rect& dest, const Rect& src, const Point& at)
    {
        // The light map is rendered first, because drawToScreen only lays the finished map over
        // what the screen holds. Clearing to white in between makes every composed value equal to
        // the map's own.
        view.draw();
        g_painter->clear(Color::white);
        view.drawToScreen(dest, src);
        // Queued drawing must reach GL before the read, or the pixel would still show the cleared
        // screen.
        Painter::flushBatch();
        gl().finish();
        return pixel(at.x, at.y);
    }
};

// Reads the red byte alone, at four bytes per pixel in row order: (256, 256) of a 512 wide image
// is byte (256 * 512 + 256) * 4 = 525312. Nothing checks the range, so the caller must stay inside
// the image.
uint8_t bubbleAt(const Image& image, int x, int y)
{
    return image.getPixels()[size_t((y * image.getWidth() + x) * 4)];
}

} // namespace

// An index splits in base six as 36 * red + 6 * green + blue, each digit worth a fifth of full
// brightness. So 180 = 5 * 36 is pure red and 43 = 36 + 6 + 1 gives 0.2 in each channel. The valid
// range ends at 215; 216, -1 and INT_MAX check both sides of it, and black there is still opaque.
TEST(ColorCube, EightBitIndexesSpanSixStepsPerChannelAndEverythingElseIsBlack)
{
    struct Case
    {
        int index;
        Color color;
    };
    const Case cases[] = {
        {0, Color(0.0f, 0.0f, 0.0f, 1.0f)},   {1, Color(0.0f, 0.0f, 0.2f, 1.0f)},
        {215, Color(1.0f, 1.0f, 1.0f, 1.0f)}, {216, Color(0.0f, 0.0f, 0.0f, 1.0f)},
        {-1, Color(0.0f, 0.0f, 0.0f, 1.0f)},  {180, Color(1.0f, 0.0f, 0.0f, 1.0f)},
        {43, Color(0.2f, 0.2f, 0.2f, 1.0f)},  {INT_MAX, Color(0.0f, 0.0f, 0.0f, 1.0f)},
    };
    for (const Case& c : cases) {
        const Color color = Color::from8bit(c.index);
        EXPECT_FLOAT_EQ(color.r(), c.color.r()) << c.index;
        EXPECT_FLOAT_EQ(color.g(), c.color.g()) << c.index;
        EXPECT_FLOAT_EQ(color.b(), c.color.b()) << c.index;
        EXPECT_FLOAT_EQ(color.a(), 1.0f) << c.index;
    }
}

// With a radius of 256 and a core of 25 pixels, k is (256 - distance) / 231 and the brightness is
// 255 * k * k, cut to a whole number. At distance 26 that is 252.8, stored as 252; at 141 it is
// 63.2, stored as 63.
TEST(LightBubble, IsWhiteInsideItsCoreAndFallsOffWithTheSquareOfTheDistance)
{
    const auto image = LightView::createLightImage();
    ASSERT_EQ(image->getSize(), Size(512, 512));
    EXPECT_EQ(bubbleAt(*image, 256, 256), 255);
    EXPECT_EQ(bubbleAt(*image, 256 + 25, 256), 255) << "the core, a tenth of the radius";
    EXPECT_EQ(bubbleAt(*image, 256 + 26, 256), 252); // k = 230 / 231
    EXPECT_EQ(bubbleAt(*image, 256, 256 - 141), 63); // k = 115 / 231
    EXPECT_EQ(bubbleAt(*image, 0, 256), 0) << "at the radius";
    // The corner lies about 362 pixels out, where k is negative. Squared without a limit it would
    // give a visible glow of about 53, so k has to stop at zero.
    EXPECT_EQ(bubbleAt(*image, 0, 0), 0);
    EXPECT_EQ(image->getPixels()[3], 255) << "opaque everywhere";
}

// Intensity is limited to 8 first; then the radius is 32 * intensity * scale and the colour is
// multiplied by 0.5 + intensity / 16. For intensity 3 at scale 0.25 that gives 24 pixels and
// 0.6875.
TEST_F(LightViewTest, ASourceGrowsAndBrightensWithItsIntensityUpToEight)
{
    struct Case
    {
        Light light;
        float scale;
        int radius;
        Color color;
    };
    const Case cases[] = {
        {{8, 215}, 1.0f, 256, Color(1.0f, 1.0f, 1.0f)}, {{10, 215}, 1.0f, 256, Color(1.0f, 1.0f, 1.0f)},
        {{0, 215}, 1.0f, 0, Color(0.5f, 0.5f, 0.5f)},   {{4, 180}, 1.0f, 128, Color(0.75f, 0.0f, 0.0f)},
        {{8, 215}, 0.5f, 128, Color(1.0f, 1.0f, 1.0f)}, {{3, 215}, 0.25f, 24, Color(0.6875f, 0.6875f, 0.6875f)},
    };
    for (const Case& c : cases) {
        // A new view for each case keeps the list at one entry, so front() is the source just
        // added.
        LightView view;
        view.addLightSource({10, 20}, c.scale, c.light);
        ASSERT_EQ(view.getLightSources().size(), 1u);
        const LightView::LightSource& source = view.getLightSources().front();
        EXPECT_EQ(source.radius, c.radius) << int(c.light.intensity);
        EXPECT_FLOAT_EQ(source.color.r(), c.color.r()) << int(c.light.intensity);
        EXPECT_FLOAT_EQ(source.color.g(), c.color.g()) << int(c.light.intensity);
        EXPECT_FLOAT_EQ(source.color.a(), 1.0f);
        EXPECT_EQ(source.centre, Point(10, 20));
    }
}

// While lights are added together, a source is compared with the last entry only, so four calls
// leave three entries. With the maximum equation a repeat is stored as well.
TEST_F(LightViewTest, AddingSkipsASourceEqualToTheLastOneAndTheBrightestWinsKeepsEveryOne)
{
    LightView view;
    view.addLightSource({10, 10}, 1.0f, {3, 215});
    view.addLightSource({10, 10}, 1.0f, {3, 215});
    view.addLightSource({11, 10}, 1.0f, {3, 215});
    view.addLightSource({10, 10}, 1.0f, {3, 215}); // equal to an earlier one, not to the last
    EXPECT_EQ(view.getLightSources().size(), 3u);

    // Empties the list; otherwise the count below would include the three sources from above.
    view.reset();
    view.setBlendEquation(Painter::BlendEquation_Max);
    view.addLightSource({10, 10}, 1.0f, {3, 215});
    view.addLightSource({10, 10}, 1.0f, {3, 215});
    EXPECT_EQ(view.getLightSources().size(), 2u);
}

// The divisor matches tileSize / 16 held between 1 and 4, so 256 gives 4 rather than 16. Each side
// is then divided rounding up: 577 / 2 becomes 289, which keeps the last odd pixel of the frame
// covered.
TEST_F(LightViewTest, TheLightMapIsHalfTheFrameAtFullTileSizeAndRoundsUp)
{
    struct Case
    {
        Size frame;
        int tileSize;
        int divisor;
        Size lightMap;
    };
    const Case cases[] = {
        {{576, 448}, 32, 2, {288, 224}}, {{288, 224}, 16, 1, {288, 224}}, {{18, 14}, 1, 1, {18, 14}},
        {{577, 449}, 32, 2, {289, 225}}, {{640, 480}, 64, 4, {160, 120}}, {{640, 480}, 256, 4, {160, 120}},
    };
    for (const Case& c : cases) {
        LightView view;
        view.resize(c.frame, c.tileSize);
        EXPECT_EQ(view.getScaleDivisor(), c.divisor) << c.tileSize;
        EXPECT_EQ(view.getFrameBuffer()->getSize(), c.lightMap) << c.tileSize;
    }

    // Sizes the device cannot hold are refused, not allocated.
    LightView view;
    // This accepted size must survive the two refused calls after it, which leave the existing
    // frame buffer in place.
    view.resize({64, 64}, 16);
    view.resize({0, 64}, 16);
    view.resize({INT_MAX, 64}, 1);
    EXPECT_EQ(view.getFrameBuffer()->getSize(), Size(64, 64));
    EXPECT_TRUE(logged("light map of 0x64 refused"));
}

TEST_F(LightViewTest, AFullAmbientLightLeavesTheMapUnchangedAndDarknessBlackensIt)
{
    LightView view;
    view.resize({64, 64}, 16);
    const Rect whole(0, 0, 64, 64);
    view.setGlobalLight({255, 215});
    EXPECT_TRUE(near(composedAt(view, whole, whole, {32, 32}), {255, 255, 255, 255}));
    view.setGlobalLight({0, 215});
    EXPECT_TRUE(near(composedAt(view, whole, whole, {32, 32}), {0, 0, 0, 255}));
    // The ambient colour is scaled by intensity / 255: 51 / 255 is 0.2, so pure red ends as 51.
    view.setGlobalLight({51, 180}); // a fifth of red
    EXPECT_TRUE(near(composedAt(view, whole, whole, {32, 32}), {51, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(100, 32), {255, 255, 255, 255})) << "outside the destination";
}

TEST_F(LightViewTest, ABubbleLightsASquareOfTwiceItsRadiusAroundTheSource)
{
    LightView view;
    view.resize({64, 64}, 16);
    const Rect whole(0, 0, 64, 64);
    // The centre shows 0.5625 * 255, about 143. The probe at (1, 1) is about 44 pixels away,
    // outside the radius of 32.
    view.addLightSource({32, 32}, 1.0f, {1, 215}); // radius 32, white at 0.5625
    EXPECT_TRUE(near(composedAt(view, whole, whole, {32, 32}), {143, 143, 143, 255}, false, 6));
    EXPECT_TRUE(near(pixel(1, 1), {0, 0, 0, 255})) << "beyond the radius";
    EXPECT_LT(pixel(32, 50)[0], pixel(32, 40)[0]) << "falling off";

    // Two overlapping lights: added, the red channel saturates; with the brightest winning it does not.
    view.addLightSource({32, 32}, 1.0f, {1, 180});
    // Colour 180 has red only, so red sums to 143 + 143 = 286 and stops at 255, while green and
    // blue keep the first light's 143.
    EXPECT_TRUE(near(composedAt(view, whole, whole, {32, 32}), {255, 143, 143, 255}, false, 6));
    view.setBlendEquation(Painter::BlendEquation_Max);
    EXPECT_TRUE(near(composedAt(view, whole, whole, {32, 32}), {143, 143, 143, 255}, false, 6));
}

// Sources are given in frame pixels, and the view divides position and radius by its divisor: (64,
// 64) with radius 64 becomes (32, 32) with radius 32 in the map. The source rect needs the same
// division, or the wrong part of the map would be stretched over the destination.
TEST_F(LightViewTest, AtFullTileSizeTheSourceRectIsHalvedIntoTheLightMap)
{
    LightView view;
    view.resize({128, 128}, 32);                   // a 64 x 64 light map
    view.addLightSource({64, 64}, 2.0f, {1, 215}); // radius 64 frame pixels
    const Rect whole(0, 0, 128, 128);
    EXPECT_TRUE(near(composedAt(view, whole, whole, {64, 64}), {143, 143, 143, 255}, false, 6));
    EXPECT_TRUE(near(pixel(2, 2), {0, 0, 0, 255}));

    // The bottom-right quarter of the frame: the light's centre is now its top-left corner.
    EXPECT_TRUE(
        near(composedAt(view, Rect(0, 0, 64, 64), Rect(64, 64, 64, 64), {1, 1}), {143, 143, 143, 255}, false, 8));
    // This pixel shows frame position (126, 126), about 88 pixels from the source and so past its
    // radius.
    EXPECT_TRUE(near(pixel(62, 62), {0, 0, 0, 255}));
}

TEST_F(LightViewTest, TheBatchDrawsTheBubblesAsThePainterAloneDraws)
{
    // Overlapping sources of several colours and sizes on a light map of half the frame, one cut by its
    // edge; a source of intensity 0 has no bubble.
    LightView view;
    view.resize({128, 96}, 32);
    view.setGlobalLight({30, 215});
    view.addLightSource({40, 40}, 1.0f, {2, 215});
    view.addLightSource({60, 48}, 1.0f, {3, 180});
    view.addLightSource({70, 30}, 0.5f, {5, 35});
    view.addLightSource({120, 90}, 1.0f, {4, 210});
    view.addLightSource({64, 64}, 1.0f, {0, 215});
    const Rect whole(0, 0, 128, 96);
    const auto screen = [&](bool batched) {
        // Enabled before draw() so that the bubbles themselves go through the batch, and disabled
        // only after the flush has sent them.
        if (batched)
            g_batcher.enable();
        view.draw();
        g_painter->clear(Color::white);
        view.drawToScreen(whole, whole);
        Painter::flushBatch();
        if (batched)
            g_batcher.disable();
        gl().finish();
        std::vector<OffscreenGl::Pixel> pixels;
        // Row by row, so pixel (x, y) is found at y * width + x in the comparison below.
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                pixels.push_back(pixel(x, y));
        return pixels;
    };
    for (const auto blend : {Painter::BlendEquation_Add, Painter::BlendEquation_Max}) {
        view.setBlendEquation(blend);
        const auto alone = screen(false);
        EXPECT_EQ(screen(true), alone) << "blend " << int(blend);
        // Guards against two equally blank pictures passing as a match: the corner must differ
        // from the centre of the first light.
        EXPECT_NE(alone.front(), alone[size_t(40 * whole.width() + 40)]) << "the lights show";
    }
}

// Without a resize there is no light map to compose, and both calls must leave the white screen as
// it was.
TEST_F(LightViewTest, ALightViewNeverSizedDrawsNothing)
{
    LightView view;
    g_painter->clear(Color::white);
    view.draw();
    view.drawToScreen(Rect(0, 0, 64, 64), Rect(0, 0, 64, 64));
    Painter::flushBatch();
    gl().finish();
    EXPECT_TRUE(near(pixel(10, 10), {255, 255, 255, 255}));
}
