/*
 * Draws into off-screen targets through the global painter and reads window pixels back, so both
 * the bookkeeping (bound id, resolution, viewport) and the picture are checked. Binds nest like a
 * stack: a release hands the painter back to the target bound before, down to the window with id
 * 0. A buffer is shown with the painter's colour set to white, so that its texture appears in its
 * own colours.
 */
#include "framework/graphics/FrameBufferManager.h"
#include "framework/graphics/GlFixture.h"
#include "support/GlSpy.h"

class FrameBufferTest : public GlFixture
{
protected:
    /// Fills the current target with one opaque colour: a bind resets alpha writing, and a texture
    /// whose alpha stayed 0 would draw as nothing.
    static void fill(const Color& color)
    {
        g_painter->setAlphaWriting(true);
        g_painter->setColor(color);
        // Larger than any target filled here, so the whole target is covered whatever its size.
        g_painter->drawFilledRect(Rect(0, 0, 1000, 1000));
    }
};

TEST_F(FrameBufferTest, NestedBindsRestoreTheTargetAndTheViewport)
{
    const FrameBufferPtr a = g_framebuffers.createFrameBuffer();
    const FrameBufferPtr b = g_framebuffers.createFrameBuffer();
    a->resize({64, 32});
    b->resize({16, 16});
    // Installed after the resizes, so what it records comes from the binds and releases.
    GlSpy<&GlFunctions::glViewport> viewport;

    a->bind();
    EXPECT_EQ(FrameBuffer::boundFrameBuffer(), a->getId());
    EXPECT_EQ(g_painter->getResolution(), Size(64, 32));
    fill(Color(255, 0, 0));
    b->bind();
    EXPECT_EQ(FrameBuffer::boundFrameBuffer(), b->getId());
    EXPECT_EQ(g_painter->getResolution(), Size(16, 16));
    fill(Color(0, 255, 0));
    b->release();
    EXPECT_EQ(FrameBuffer::boundFrameBuffer(), a->getId());
    EXPECT_EQ(g_painter->getResolution(), Size(64, 32));
    g_painter->setColor(Color(0, 0, 255));
    // Drawn without binding A again: the blue lands in A only if B's release brought back both A's
    // target and its 64x32 projection.
    g_painter->drawFilledRect(Rect(32, 0, 32, 32)); // the right half of A
    a->release();
    EXPECT_EQ(FrameBuffer::boundFrameBuffer(), 0u);
    EXPECT_EQ(g_painter->getResolution(), Size(kWidth, kHeight));
    ASSERT_FALSE(viewport.calls.empty());
    EXPECT_EQ(viewport.calls.back(), std::make_tuple(0, 0, kWidth, kHeight));

    // On the window: A (red left half, blue right half) and B (green).
    g_painter->setColor(Color::white);
    g_painter->clear(Color::black);
    a->draw(Rect(0, 0, 64, 32));
    b->draw(Rect(100, 0, 16, 16));
    gl().finish();
    EXPECT_TRUE(near(pixel(10, 10), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(50, 10), {0, 0, 255, 255}));
    EXPECT_TRUE(near(pixel(108, 8), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(200, 10), {0, 0, 0, 255})) << "the window itself was never drawn into";
}

TEST_F(FrameBufferTest, DrawShowsTheWholeTextureTopRowFirst)
{
    const FrameBufferPtr fb = g_framebuffers.createFrameBuffer();
    fb->resize({8, 8});
    fb->bind();
    fill(Color(0, 0, 255));
    g_painter->setColor(Color(255, 0, 0));
    g_painter->drawFilledRect(Rect(0, 0, 8, 2)); // the top two rows
    fb->release();

    g_painter->setColor(Color::white);
    fb->draw(Rect(0, 0, 80, 80));
    gl().finish();
    // Eight rows stretched to 80 pixels make each row ten high, so the two red rows cover y 0 to
    // 19. A picture shown bottom row first would swap the two colours checked here.
    EXPECT_TRUE(near(pixel(40, 5), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(40, 75), {0, 0, 255, 255}));
}

TEST_F(FrameBufferTest, SmoothFlagChoosesTheFilterAndResizeToTheSameSizeKeepsTheTexture)
{
    const FrameBufferPtr fb = g_framebuffers.createFrameBuffer();
    fb->setSmooth(false);
    fb->resize({4, 4});
    const TexturePtr texture = fb->getTexture();
    fb->resize({4, 4});
    // Compares the pointers, not the contents: a resize to the same size must not replace the
    // texture.
    EXPECT_EQ(fb->getTexture(), texture);
    EXPECT_TRUE(texture->isUpsideDown());

    GLint filter = 0;
    g_gl.glBindTexture(GL_TEXTURE_2D, texture->getId());
    // The query answers for whichever texture is bound, hence the direct bind before it.
    g_gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);

    // Never told about smoothing, so this one shows the default filter.
    const FrameBufferPtr smooth = g_framebuffers.createFrameBuffer();
    smooth->resize({4, 4});
    g_gl.glBindTexture(GL_TEXTURE_2D, smooth->getTexture()->getId());
    g_gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    EXPECT_NE(g_framebuffers.getTemporaryFrameBuffer(), nullptr);
}
