/*
 * Follows the global graphics device through its life: counting within frames, limits chosen at
 * start, textures that outlive it, and screenshots. The fixture starts and terminates the device
 * around its tests, so a test that terminates it starts it again before it ends. A screenshot is
 * first only asked for by name, is taken when the frame is captured, and reaches the writer on the
 * dispatcher's worker, so the test waits for that worker before it looks at any result.
 */
#include "framework/core/AsyncDispatcher.h"
#include "framework/graphics/GlFixture.h"
#include "support/GlSpy.h"

#include <future>

using GraphicsTest = GlFixture;

TEST_F(GraphicsTest, CountersReportTheFrameInProgressAndTheAverageAtPeriodEnds)
{
    EXPECT_EQ(g_graphics.getAverageDrawCalls(), 0.0f);
    // Two frames of different length, so that the average (3 + 5) / 2 = 4 differs from either
    // frame's own count.
    const int drawsPerFrame[] = {3, 5};
    for (int draws : drawsPerFrame) {
        g_graphics.beginFrame();
        for (int i = 0; i < draws; ++i) {
            g_painter->drawFilledRect(Rect(0, 0, 4, 4));
            EXPECT_EQ(g_graphics.getDrawCalls(), i + 1) << "scripts read the frame so far";
        }
        g_graphics.endFrame();
        EXPECT_EQ(g_graphics.getAverageDrawCalls(), 0.0f) << "until the measuring period ends";
    }
    g_graphics.updateAverageDrawCalls();
    EXPECT_FLOAT_EQ(g_graphics.getAverageDrawCalls(), 4.0f);
    // The first update closed the period and began a new one; with no frames in it the average
    // must be 0, neither the old 4 nor the result of a division by zero.
    g_graphics.updateAverageDrawCalls();
    EXPECT_FLOAT_EQ(g_graphics.getAverageDrawCalls(), 0.0f) << "a period without frames";

    g_graphics.beginFrame();
    // The frame before counted five draws, so a zero here shows that beginFrame() starts the count
    // afresh.
    EXPECT_EQ(g_graphics.getDrawCalls(), 0);
    EXPECT_EQ(g_graphics.getTextureBinds(), 0);
    EXPECT_EQ(g_graphics.getVboUploads(), 0);
}

TEST_F(GraphicsTest, StringsAndLimitsComeFromTheDevice)
{
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the name begins with this prefix.
    EXPECT_EQ(g_graphics.getRenderer().rfind("llvmpipe", 0), 0u) << g_graphics.getRenderer();
    EXPECT_NE(g_graphics.getVersion().find("OpenGL ES"), std::string::npos);
    EXPECT_FALSE(g_graphics.getVendor().empty());
    EXPECT_GE(g_graphics.getMaxTextureSize(), 2048);
    EXPECT_TRUE(g_graphics.isInitialized());
    EXPECT_EQ(g_graphics.getViewportSize(), Size(800, 600));
}

TEST_F(GraphicsTest, APresetTextureLimitBelowTheDevicesWinsAndRefusesLargerTextures)
{
    // The preset has to be in place when init() runs, so the fixture's device is taken down and
    // started again around it.
    g_graphics.terminate();
    g_graphics.setMaxTextureSize(2048);
    g_graphics.init();
    EXPECT_EQ(g_graphics.getMaxTextureSize(), 2048);

    // Only the width exceeds 2048; one side over the limit is enough for a refusal, which leaves
    // the texture without a GL id.
    Texture texture(Size(4096, 16));
    EXPECT_EQ(texture.getId(), 0u);
    EXPECT_TRUE(logged("loading texture with size 4096x16 failed, the maximum size allowed by the graphics card is "
                       "2048x2048,to prevent crashes the texture will be displayed as a blank texture"));
    // The graphics object is global and shared with later tests, so the preset is taken back.
    g_graphics.setMaxTextureSize(-1);
}

TEST_F(GraphicsTest, GlObjectsOutlivingTheDeviceAreDroppedWithoutGlCalls)
{
    auto texture = makeSolidTexture(2, 2, {1, 2, 3, 4});
    GlSpy<&GlFunctions::glDeleteTextures> deleteTextures;
    g_graphics.terminate();
    EXPECT_FALSE(g_graphics.isInitialized());
    EXPECT_EQ(g_painter, nullptr);
    // The device's own textures (atlas pages) go while it still runs.
    const auto deletedByTerminate = deleteTextures.count();
    // The texture dies with no device running. The count must stay where terminate() left it, as a
    // GL call would now have no device behind it.
    texture.reset();
    EXPECT_EQ(deleteTextures.count(), deletedByTerminate);
    // Gives the fixture's TearDown a running device to terminate.
    g_graphics.init();
}

// Plain TEST, without the fixture: no device is started, so resize() has no painter to pass the
// size to.
TEST(GraphicsStandaloneTest, ResizeBeforeInitOnlyStoresTheSize)
{
    ASSERT_EQ(g_painter, nullptr);
    g_graphics.resize({320, 200});
    EXPECT_EQ(g_graphics.getViewportSize(), Size(320, 200));
    EXPECT_EQ(g_graphics.getWindowSize(), Size(320, 200)) << "no window wired: the viewport stands in";
}

TEST_F(GraphicsTest, AScreenshotIsTheNextPresentedFrameFlippedToTopRowFirstOnTheWorker)
{
    g_asyncDispatcher.init();
    g_graphics.setWindowSizeSource([] { return Size(800, 600); });
    struct Shot
    {
        std::string file;
        Size size;
        std::vector<uint8_t> rgba;
    };
    // Filled on the worker and read on the test's thread without a lock, so it is looked at only
    // after drainWorker() has returned true.
    std::vector<Shot> written;
    g_graphics.setScreenshotWriter([&](const std::string& file, const Size& size, std::vector<uint8_t>& rgba) {
        written.push_back({file, size, rgba});
    });
    // Tasks run in order: once a later one has run, every earlier one has too.
    const auto drainWorker = [] {
        // The time limit turns a stuck worker into a failed assertion.
        return g_asyncDispatcher.schedule([] { return 0; }).wait_for(std::chrono::seconds(30)) ==
               std::future_status::ready;
    };

    // Asked between frames, when the back buffer holds what the last swap left (here: blue).
    g_painter->setAlphaWriting(true);
    g_painter->clear(Color(0, 0, 255));
    g_graphics.screenshot("/screenshots/one.png");
    g_graphics.screenshot("/screenshots/two.png");
    // The next frame: black with a red top row.
    g_painter->clear(Color(0, 0, 0));
    g_painter->setColor(Color(255, 0, 0));
    // A strip one pixel high marks the top row alone. GL reads rows from the bottom up, so without
    // the flip the red would be found in the last row.
    g_painter->drawFilledRect(Rect(0, 0, 800, 1));
    ASSERT_TRUE(drainWorker());
    EXPECT_TRUE(written.empty()) << "nothing is read before the frame is presented";

    g_graphics.captureScreenshots();
    ASSERT_TRUE(drainWorker());
    ASSERT_EQ(written.size(), 2u);
    for (const Shot& shot : written) {
        EXPECT_EQ(shot.size, Size(800, 600));
        ASSERT_EQ(shot.rgba.size(), 800u * 600u * 4u);
        EXPECT_EQ(std::vector<int>(shot.rgba.begin(), shot.rgba.begin() + 3), (std::vector<int>{255, 0, 0}))
            << shot.file << ": the top row of the presented frame comes first";
        // Start of the last row: 599 rows of 800 pixels with 4 bytes each, offset 1916800.
        const auto bottom = shot.rgba.begin() + 599 * 800 * 4;
        EXPECT_EQ(std::vector<int>(bottom, bottom + 3), (std::vector<int>{0, 0, 0})) << shot.file;
    }
    EXPECT_EQ(written[0].file, "/screenshots/one.png");
    EXPECT_EQ(written[1].file, "/screenshots/two.png");

    // Each frame reads only what was asked since the last one.
    g_graphics.captureScreenshots();
    ASSERT_TRUE(drainWorker());
    EXPECT_EQ(written.size(), 2u);

    // No encoder: logged on the worker, nothing else happens.
    g_graphics.setScreenshotWriter(nullptr);
    g_graphics.screenshot("/screenshots/three.png");
    g_graphics.captureScreenshots();
    ASSERT_TRUE(drainWorker());
    g_asyncDispatcher.terminate();
    EXPECT_TRUE(logged("Graphics::screenshot: no PNG encoder"));
    g_graphics.setWindowSizeSource(nullptr);
}
