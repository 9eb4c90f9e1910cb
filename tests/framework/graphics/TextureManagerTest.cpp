/*
 * Checks how the texture manager turns files into textures: caching by name, missing and
 * unreadable files, pictures kept in the UI atlas, animated PNGs and live reload. Tests write
 * pictures into a temporary directory that serves as the write directory, ask the manager for them
 * by name, and read texels back from the device to see what was uploaded. Time moves only by hand:
 * a test advances the manual clock and then polls the manager for animation steps or the
 * dispatcher for reload passes, in that order.
 */
#include "GlFixture.h"
#include "TextureReadback.h"

#include "framework/core/EventDispatcher.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/AtlasManager.h"
#include "framework/graphics/TextureManager.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include "support/Files.h"
#include "support/ManualClock.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"

#include <filesystem>

namespace {

using Texel = std::array<uint8_t, 4>;

// Bit depth 8 with PNG colour type 6 means four bytes per pixel, so a 3x2 picture becomes two rows
// of 12 bytes.
std::string pngFile(uint32_t width, uint32_t height, Texel colour)
{
    PngWriter png;
    std::vector<PngWriter::Bytes> rows(height);
    for (auto& row : rows)
        for (uint32_t x = 0; x < width; ++x)
            row.insert(row.end(), colour.begin(), colour.end());
    png.ihdr(width, height, 8, 6).idat(rows).iend();
    return std::string(png.bytes().begin(), png.bytes().end());
}

/// Three 1x1 frames, red, green and blue, shown for 100, 100 and 200 ms.
std::string apngFile()
{
    PngWriter png;
    // Three frames, and a play count of 0, which in APNG means repeating without end.
    png.ihdr(1, 1, 8, 6).actl(3, 0);
    // The delays are numerator over denominator in seconds, written three ways: 100/1000, 1/10 and
    // 20/100 give 100, 100 and 200 ms. The first frame sits in IDAT because its fcTL comes before
    // it.
    png.fctl(1, 1, 0, 0, 100, 1000, 0, 0).idat({{255, 0, 0, 255}});
    png.fctl(1, 1, 0, 0, 1, 10, 0, 0).fdat({{0, 255, 0, 255}});
    png.fctl(1, 1, 0, 0, 20, 100, 0, 0).fdat({{0, 0, 255, 255}}).iend();
    return std::string(png.bytes().begin(), png.bytes().end());
}

/// The device, `g_resources` over a temporary write directory, and a texture manager on a driven clock.
class TextureManagerTest : public GlFixture
{
protected:
    // The write directory is set before the manager starts. If it can't be set, the fatal
    // assertion leaves here and the test body is skipped.
    void SetUp() override
    {
        GlFixture::SetUp();
        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.setWriteDir(m_temp.path().string() + "/"));
        m_textures.init();
    }

    // Takes things down in reverse, so the manager ends while the device its textures belong to
    // still exists.
    void TearDown() override
    {
        m_textures.terminate();
        g_resources.terminate();
        GlFixture::TearDown();
    }

    void write(const std::string& name, const std::string& bytes) { writeFile(m_temp.path() / name, bytes); }

    TempDir m_temp;
    // The dispatcher is built from the clock, and the manager from both, so the declaration order
    // of these members has to stay: they are constructed from top to bottom and destroyed the
    // other way round.
    ManualClock m_clock;
    EventDispatcher m_dispatcher{m_clock};
    TextureManager m_textures{m_clock, m_dispatcher};
};

TEST_F(TextureManagerTest, TexturesAreCachedUnderTheNameAsGiven)
{
    write("pictures/dot.png", pngFile(2, 2, {9, 8, 7, 255}));
    // Asked for without the extension; the manager finds the ".png" file.
    const TexturePtr first = m_textures.getTexture("/pictures/dot");
    ASSERT_TRUE(first);
    EXPECT_EQ(m_textures.getTexture("/pictures/dot"), first);
    EXPECT_EQ(m_textures.getCachedCount(), 1u);
    EXPECT_FALSE(first->isDeferred()) << "outside the UI folders a picture gets its own texture at once";
    EXPECT_FALSE(first->getAtlasRegion());
    EXPECT_TRUE(first->isSmooth());
    // Live reload relies on this stamp to tell whether the file has become newer.
    EXPECT_GT(first->getTime(), 0);
    EXPECT_EQ(texel(*first, 1, 1), (Texel{9, 8, 7, 255}));

    // With the extension it is another entry and another texture of the same file.
    const TexturePtr withExtension = m_textures.getTexture("/pictures/dot.png");
    EXPECT_NE(withExtension, first);
    EXPECT_EQ(m_textures.getCachedCount(), 2u);

    m_textures.clearCache();
    const TexturePtr reloaded = m_textures.getTexture("/pictures/dot");
    // Holding `first` across the clearing keeps its address taken, so a different pointer really
    // means a new texture.
    EXPECT_NE(reloaded, first) << "cleared: the file is read again";
    EXPECT_EQ(texel(*first, 0, 0), (Texel{9, 8, 7, 255})) << "the old texture still draws";
}

TEST_F(TextureManagerTest, MissingFilesGiveTheEmptyTextureOnceLoggedAndOtherBytesNothing)
{
    const TexturePtr missing = m_textures.getTexture("/pictures/none");
    // A missing file gives a valid pointer to the shared empty texture, recognisable by its size
    // of -1 x -1, and not null.
    EXPECT_EQ(missing, m_textures.getEmptyTexture());
    EXPECT_EQ(missing->getSize(), Size(-1, -1));
    const auto lines = logSince();
    ASSERT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("Unable to load texture '/pictures/none'") != std::string::npos;
                            }),
              1);
    EXPECT_EQ(m_textures.getTexture("/pictures/none"), missing);
    // Comparing the whole log length catches any further line, not just a repeat of the same
    // message.
    EXPECT_EQ(logSince().size(), lines.size()) << "cached: no second message";

    write("pictures/text.png", "not a picture at all");
    // Existing but undecodable bytes give null instead of the empty texture. The one cache entry
    // left is the missing file from above.
    EXPECT_FALSE(m_textures.getTexture("/pictures/text"));
    EXPECT_EQ(m_textures.getCachedCount(), 1u) << "not cached, tried again next time";

    // A one-pixel canvas announcing 100,000,000 frames would make as many pictures and textures.
    PngWriter frames;
    frames.ihdr(1, 1, 8, 6).actl(100'000'000, 0).idat({{1, 2, 3, 4}}).iend();
    write("pictures/frames.png", std::string(frames.bytes().begin(), frames.bytes().end()));
    // The file is refused as a whole: the result is null and no entry is left in the list of
    // animated textures.
    EXPECT_FALSE(m_textures.getTexture("/pictures/frames"));
    EXPECT_TRUE(m_textures.getAnimatedTextures().empty());
}

TEST_F(TextureManagerTest, UiPicturesLiveInTheUiAtlasAndLoadTheirOwnTextureOnlyWhenAsked)
{
    write("images/ui/button.png", pngFile(3, 2, {1, 2, 3, 255}));
    const TexturePtr button = m_textures.getTexture("/images/ui/button");
    ASSERT_TRUE(button);
    const AtlasRegion* region = button->getAtlasRegion();
    ASSERT_TRUE(region);
    EXPECT_EQ(region->key, atlasKeyForPath("/images/ui/button"));
    EXPECT_EQ(region->rect.size(), Size(3, 2));
    // The region lies somewhere on the atlas texture, so the picture's texel (0, 0) is found at
    // the region's left and top.
    EXPECT_EQ(texel(*region->texture, region->rect.left(), region->rect.top()), (Texel{1, 2, 3, 255}));
    // Checked before anything asks for the device name, because that request is what ends the
    // deferral. The size is known even without an upload.
    EXPECT_TRUE(button->isDeferred());
    EXPECT_EQ(button->getSize(), Size(3, 2));

    // Asking for the name loads the texture's own copy; its last texel (2, 1) then has the colour
    // without going through the atlas.
    EXPECT_NE(button->getId(), 0u);
    EXPECT_EQ(texel(*button, 2, 1), (Texel{1, 2, 3, 255}));

    // Once the atlas drops its regions the texture no longer points into it and draws on its own.
    g_atlases.getUiAtlas()->clear();
    EXPECT_FALSE(button->getAtlasRegion());
}

TEST_F(TextureManagerTest, AnimatedFilesStepOnThePollEveryFrameDelay)
{
    write("pictures/lights.png", apngFile());
    const TexturePtr texture = m_textures.getTexture("/pictures/lights");
    ASSERT_TRUE(texture && texture->isAnimatedTexture());
    EXPECT_EQ(m_textures.getTexture("/pictures/lights"), texture);
    // Two lookups of one name register the animation once.
    ASSERT_EQ(m_textures.getAnimatedTextures().size(), 1u);
    const auto animated = m_textures.getAnimatedTextures()[0];
    EXPECT_EQ(animated->getFramesDelay(), (std::vector<int>{100, 100, 200}));
    EXPECT_EQ(texel(*animated->getFrames()[0], 0, 0), (Texel{255, 0, 0, 255}));
    EXPECT_EQ(texel(*animated->getFrames()[2], 0, 0), (Texel{0, 0, 255, 255}));

    // 60 polls a second: the frames change after about 100, 100 and 200 ms.
    std::vector<std::pair<int64_t, uint32_t>> changes;
    uint32_t shown = 0;
    // 25 polls cover about 417 ms: beyond the 400 ms of one full round, but short of the next
    // change near 500 ms, so exactly three changes are seen.
    for (int i = 0; i < 25; ++i) {
        m_clock.advanceMicros(16667);
        m_textures.poll();
        if (animated->getCurrentFrame() != shown)
            changes.emplace_back(m_clock.clock().millis(), shown = animated->getCurrentFrame());
    }
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].second, 1u);
    EXPECT_EQ(changes[1].second, 2u);
    EXPECT_EQ(changes[2].second, 0u);
    // A change can only be noticed at a poll, so the tolerance is one poll interval, rounded up to
    // 17 ms.
    EXPECT_NEAR(double(changes[0].first), 100, 17);
    EXPECT_NEAR(double(changes[1].first - changes[0].first), 100, 17);
    EXPECT_NEAR(double(changes[2].first - changes[1].first), 200, 17);

    // Polls closer than 16 ms apart do nothing.
    const uint32_t before = animated->getCurrentFrame();
    // One second exceeds every frame delay, yet the first poll moves a single frame, and the poll
    // 15 ms later adds none. From frame 0 the result is 1.
    m_clock.advanceMillis(1000);
    m_textures.poll();
    m_clock.advanceMillis(15);
    m_textures.poll();
    EXPECT_EQ(animated->getCurrentFrame(), (before + 1) % 3);

    m_textures.clearCache();
    // Clearing the cache also ends the stepping, although this test still holds the animation.
    EXPECT_TRUE(m_textures.getAnimatedTextures().empty());
}

TEST_F(TextureManagerTest, LiveReloadUploadsChangedFilesIntoTheSameTexture)
{
    write("pictures/dot.png", pngFile(1, 1, {10, 10, 10, 255}));
    const TexturePtr dot = m_textures.getTexture("/pictures/dot");
    // The name is cached with the shared empty texture, as the file does not exist yet.
    const TexturePtr missing = m_textures.getTexture("/pictures/later");
    ASSERT_TRUE(dot);
    m_textures.liveReload();
    m_textures.liveReload();

    // The stamp is in whole seconds: a file written later carries a newer time.
    dot->setTime(dot->getTime() - 5);
    write("pictures/dot.png", pngFile(1, 1, {20, 30, 40, 255}));
    write("pictures/later.png", pngFile(1, 1, {1, 1, 1, 255}));
    // Reload passes are dispatcher events one second apart, so the clock has to advance before the
    // poll.
    m_clock.advanceMillis(1000);
    m_dispatcher.poll();
    // The upload goes into the existing object, so whoever already holds the pointer sees the new
    // picture.
    EXPECT_EQ(texel(*dot, 0, 0), (Texel{20, 30, 40, 255}));
    EXPECT_EQ(m_textures.getTexture("/pictures/dot"), dot);
    // Although "later.png" exists by now, loading it here would make it appear for every other
    // missing name too.
    EXPECT_EQ(missing->getSize(), Size(-1, -1)) << "the shared empty texture is never loaded into";

    // The next pass a second later finds the file newer again but unreadable.
    const int64_t stamp = dot->getTime();
    write("pictures/dot.png", "broken now");
    // Moving the stamp back makes the broken file count as newer, so the pass really tries to read
    // it.
    dot->setTime(stamp - 5);
    m_clock.advanceMillis(1000);
    m_dispatcher.poll();
    EXPECT_EQ(dot->getTime(), stamp - 5) << "an unreadable file is tried again at the next pass";
    // The failed read leaves the last good picture in place.
    EXPECT_EQ(texel(*dot, 0, 0), (Texel{20, 30, 40, 255}));
}

TEST_F(TextureManagerTest, ADefaultImageStaysOutOfTheAnimation)
{
    PngWriter png;
    // The IDAT has no fcTL before it, which in APNG makes it a default image outside the
    // animation. The announced count of 2 covers just the two fdAT frames.
    png.ihdr(1, 1, 8, 6).actl(2, 0).idat({{9, 9, 9, 255}});
    png.fctl(1, 1, 0, 0, 1, 10, 0, 0).fdat({{255, 0, 0, 255}});
    png.fctl(1, 1, 0, 0, 1, 10, 0, 0).fdat({{0, 255, 0, 255}}).iend();
    write("pictures/default.png", std::string(png.bytes().begin(), png.bytes().end()));
    // The cast gives null for a plain texture as well as for a failed load, so the next assertion
    // catches both.
    const auto texture = std::dynamic_pointer_cast<AnimatedTexture>(m_textures.getTexture("/pictures/default"));
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->getFrames().size(), 2u);
    // Frame 0 is the red fdAT picture, not the grey (9, 9, 9) of the default image.
    EXPECT_EQ(texel(*texture->getFrames()[0], 0, 0), (Texel{255, 0, 0, 255}));
    EXPECT_EQ(texel(*texture->getFrames()[1], 0, 0), (Texel{0, 255, 0, 255}));
}

} // namespace
