/*
 * Checks textures and animations directly, without the manager: uploads with and without mipmaps,
 * conversion to RGBA, deferred loading, copying from the screen and frame stepping. Solid pictures
 * are built in memory and uploaded, then single texels are read back from the device or pixels
 * from what the painter drew. Animations take their time from a manual clock, so a frame changes
 * only when the test advances the clock and then calls for an update.
 */
#include "GlFixture.h"
#include "TextureReadback.h"

#include "framework/graphics/AnimatedTexture.h"
#include "framework/image/Image.h"

#include "support/ManualClock.h"

namespace {

using Texel = std::array<uint8_t, 4>;

std::shared_ptr<Image> solidImage(int width, int height, Texel colour)
{
    // The loop below writes four bytes at a time, so it relies on an image made from a size alone
    // having four bytes per pixel.
    auto image = std::make_shared<Image>(Size(width, height));
    for (size_t i = 0; i < image->getPixels().size(); i += 4)
        std::copy(colour.begin(), colour.end(), image->getPixels().begin() + long(i));
    return image;
}

class TextureTest : public GlFixture
{};

TEST_F(TextureTest, MipmapsEnlargeToPowersOfTwoWithThePictureTopLeft)
{
    const Texel colour = {10, 20, 30, 255};
    Texture mipmapped(solidImage(300, 200, colour), true);
    EXPECT_EQ(mipmapped.getSize(), Size(300, 200));
    // Each side grows to the next power of two: 300 to 512 and 200 to 256.
    EXPECT_EQ(mipmapped.getGlSize(), Size(512, 256));
    EXPECT_TRUE(mipmapped.hasMipmaps());
    // Pixel (300, 200) maps to (300/512, 200/256).
    const Matrix3& m = mipmapped.getTransformMatrix();
    // The point is a row vector (x, y, 1) times the matrix, with the offset in row 2. 300/512 is
    // 0.5859375 and 200/256 is 0.78125.
    EXPECT_FLOAT_EQ(300 * m(0, 0) + 200 * m(1, 0) + m(2, 0), 0.5859375f);
    EXPECT_FLOAT_EQ(300 * m(0, 1) + 200 * m(1, 1) + m(2, 1), 0.78125f);
    EXPECT_EQ(texel(mipmapped, 299, 199), colour);
    // The first texels to the right of and below the picture are transparent padding.
    EXPECT_EQ(texel(mipmapped, 300, 0), (Texel{0, 0, 0, 0}));
    EXPECT_EQ(texel(mipmapped, 0, 200), (Texel{0, 0, 0, 0}));

    Texture plain(solidImage(300, 200, colour), false);
    EXPECT_EQ(plain.getGlSize(), Size(300, 200));
    EXPECT_FALSE(plain.hasMipmaps());
    EXPECT_EQ(texel(plain, 299, 199), colour);

    plain.setUpsideDown(true);
    const Matrix3& flipped = plain.getTransformMatrix();
    // For the point (0, 0) only the offset counts, so the picture's top edge maps to texture
    // coordinate 1.
    EXPECT_FLOAT_EQ(0 * flipped(0, 1) + 0 * flipped(1, 1) + flipped(2, 1), 1.0f) << "row 0 is at the bottom";
}

TEST_F(TextureTest, GreyAndRgbPicturesAreStoredAsRgba)
{
    // Grey is copied into red, green and blue, and a missing alpha becomes 255; the two-byte case
    // keeps its own alpha of 128.
    const struct
    {
        int bpp;
        std::vector<uint8_t> bytes;
        Texel stored;
    } cases[] = {
        {1, {77}, {77, 77, 77, 255}},
        {2, {5, 128}, {5, 5, 5, 128}},
        {3, {1, 2, 3}, {1, 2, 3, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bpp);
        // 1x1 is already a power of two, so both ways of uploading must store the same texel.
        for (const bool mipmaps : {false, true}) {
            Texture texture(std::make_shared<Image>(Size(1, 1), c.bpp, c.bytes.data()), mipmaps);
            EXPECT_EQ(texel(texture, 0, 0), c.stored);
        }
    }
}

TEST_F(TextureTest, ADeferredTextureLoadsOnceWhenItsNameIsNeeded)
{
    // Shared by both loaders below, so the second one brings the count from 1 to 2.
    int loads = 0;
    Texture deferred(
        Size(2, 2),
        [&] {
            ++loads;
            return solidImage(2, 2, {1, 2, 3, 4});
        },
        false);
    EXPECT_EQ(deferred.getSize(), Size(2, 2));
    EXPECT_TRUE(deferred.isDeferred());
    EXPECT_TRUE(deferred.isReady());
    // Setting the filter does not force a load. It is remembered and applied once the device
    // object exists, as the query further down shows.
    deferred.setSmooth(true);
    EXPECT_TRUE(deferred.isSmooth());
    EXPECT_EQ(loads, 0) << "the filter waits for the device object";

    EXPECT_NE(deferred.getId(), 0u);
    EXPECT_NE(deferred.getId(), 0u);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(texel(deferred, 1, 1), (Texel{1, 2, 3, 4}));
    GLint filter = 0;
    // The query reads the texture bound to the target, so this one must be bound first.
    deferred.bind();
    g_gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);

    Texture failing(
        Size(2, 2),
        [&] {
            ++loads;
            return std::shared_ptr<Image>();
        },
        false);
    // A loader that returns no image gives name 0, and the second request does not run it again.
    EXPECT_EQ(failing.getId(), 0u);
    EXPECT_EQ(failing.getId(), 0u);
    EXPECT_EQ(loads, 2);
    EXPECT_FALSE(failing.isReady());
}

TEST_F(TextureTest, ADeferredTextureBeyondTheDeviceDropsItsLoader)
{
    g_graphics.terminate();
    // The limit is set between terminate and init, so that the restarted device works with 2048 as
    // its largest side.
    g_graphics.setMaxTextureSize(2048);
    g_graphics.init();
    Texture deferred(
        Size(4096, 16), [] { return solidImage(1, 1, {}); }, false);
    // The width of 4096 already rules the texture out, before its name is ever asked for.
    EXPECT_FALSE(deferred.isReady());
    EXPECT_EQ(deferred.getId(), 0u);
    EXPECT_TRUE(logged("loading texture with size 4096x16 failed"));
    // The graphics object is global, so the limit would otherwise carry over into later tests.
    g_graphics.setMaxTextureSize(-1);
}

TEST_F(TextureTest, CopyFromScreenTakesTheRectangle)
{
    // Without alpha writing the clear would leave the buffer's alpha as it was, and the copied
    // alpha could differ from 255.
    g_painter->setAlphaWriting(true);
    g_painter->clear(Color(0, 255, 0));
    Texture texture(Size(100, 50));
    texture.copyFromScreen(Rect(0, 0, 100, 50));
    // The far corner shows that the copy reaches the full width and height.
    EXPECT_EQ(texel(texture, 99, 49), (Texel{0, 255, 0, 255}));
}

TEST_F(TextureTest, AnAnimationStepsAtMostOneFramePerPollAfterItsDelay)
{
    ManualClock clock;
    AnimatedTexture animated(Size(1, 1), {solidImage(1, 1, {255, 0, 0, 255}), solidImage(1, 1, {0, 0, 255, 255})},
                             {100, 50}, false, clock.clock());
    ASSERT_EQ(animated.getFrames().size(), 2u);
    EXPECT_TRUE(animated.isAnimatedTexture());
    // An animation has no name of its own to offer: it answers with that of the current frame.
    EXPECT_EQ(animated.getId(), animated.getFrames()[0]->getId());

    // Polled every 16 ms: frame 1 from the first poll at or after 100 ms, frame 0 again 50 ms later.
    std::vector<std::pair<int, uint32_t>> changes;
    uint32_t shown = 0;
    // Polls fall on multiples of 16, so 100 ms is first noticed at 112. The next delay counts from
    // that poll: 112 + 50 = 162, noticed at 176. Counting from the ideal 100 ms would give 160
    // instead.
    for (int t = 16; t <= 400; t += 16) {
        clock.advanceMillis(16);
        animated.updateAnimation();
        if (animated.getCurrentFrame() != shown) {
            shown = animated.getCurrentFrame();
            changes.emplace_back(t, shown);
        }
    }
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(changes[0], (std::pair<int, uint32_t>{112, 1}));
    EXPECT_EQ(changes[1], (std::pair<int, uint32_t>{176, 0}));
    EXPECT_EQ(animated.getId(), animated.getFrames()[animated.getCurrentFrame()]->getId());

    const uint32_t before = animated.getCurrentFrame();
    clock.advanceMillis(10000);
    animated.updateAnimation();
    EXPECT_EQ(animated.getCurrentFrame(), (before + 1) % 2) << "one frame after a long pause";

    animated.setSmooth(true);
    animated.setRepeat(true);
    // Filter, repeat and mipmap settings on the animation are passed on to its frames, since those
    // are what gets drawn.
    for (const auto& frame : animated.getFrames()) {
        EXPECT_TRUE(frame->isSmooth());
        EXPECT_TRUE(frame->isRepeat());
    }
    EXPECT_TRUE(animated.buildHardwareMipmaps());
    EXPECT_TRUE(animated.getFrames()[1]->hasMipmaps());
}

TEST_F(TextureTest, ThePainterDrawsAnAnimationsCurrentFrame)
{
    ManualClock clock;
    auto animated = std::make_shared<AnimatedTexture>(
        Size(1, 1), std::vector{solidImage(1, 1, {255, 0, 0, 255}), solidImage(1, 1, {0, 0, 255, 255})},
        std::vector{10, 10}, false, clock.clock());
    // White leaves the texture's colours untinted.
    g_painter->setColor(Color::white);
    g_painter->drawTexturedRect(Rect(0, 0, 10, 10), animated, Rect(0, 0, 1, 1));
    EXPECT_TRUE(near(pixel(5, 5), {255, 0, 0, 255}));
    // Exactly the delay of frame 0: a step is due on reaching the delay, not only after passing
    // it.
    clock.advanceMillis(10);
    animated->updateAnimation();
    g_painter->drawTexturedRect(Rect(0, 0, 10, 10), animated, Rect(0, 0, 1, 1));
    EXPECT_TRUE(near(pixel(5, 5), {0, 0, 255, 255}));
}

} // namespace
