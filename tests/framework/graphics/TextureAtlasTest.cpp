/*
 * Checks how pictures are packed into shared texture pages, from the plain rectangle packer up to
 * the UI, sprite and outfit atlases. A picture is looked up by key, given a block including its
 * border on a page, uploaded there and returned as a region. The packer and key tests need no GL,
 * while the rest run on the GL fixture and read texels back. Small page sizes are forced by
 * restarting the graphics device, which makes full pages cheap to reach.
 */
#include "GlFixture.h"
#include "TextureReadback.h"

#include "framework/graphics/AtlasManager.h"
#include "framework/graphics/SkylinePacker.h"
#include "framework/graphics/TextureAtlas.h"
#include "framework/image/Image.h"

namespace {

using Texel = std::array<uint8_t, 4>;
using Segment = SkylinePacker::Segment;

std::shared_ptr<Image> solidImage(int width, int height, Texel colour)
{
    auto image = std::make_shared<Image>(Size(width, height));
    for (size_t i = 0; i < image->getPixels().size(); i += 4)
        std::copy(colour.begin(), colour.end(), image->getPixels().begin() + long(i));
    return image;
}

// The last block, 20 wide, would rest at height 20 both at x 0 and at x 10, since either span
// crosses the 5 wide block that is 20 high. The tie goes to the left, so it lands at (0, 20).
TEST(SkylinePackerTest, BlocksLandLowestThenLeftmost)
{
    SkylinePacker packer(32, 32);
    const struct
    {
        int w, h;
        Point at;
    } blocks[] = {{10, 10, {0, 0}}, {5, 20, {10, 0}}, {10, 5, {15, 0}}, {20, 5, {0, 20}}};
    for (const auto& block : blocks) {
        const auto at = packer.insert(block.w, block.h);
        ASSERT_TRUE(at);
        EXPECT_EQ(*at, block.at);
    }
    // Segments read as x, height and width. They run from left to right without gaps, and their
    // widths add up to the page width: 20 + 5 + 7 = 32.
    EXPECT_EQ(packer.skyline(), (std::vector<Segment>{{0, 25, 20}, {20, 5, 5}, {25, 0, 7}}));

    EXPECT_FALSE(packer.insert(0, 1));
    EXPECT_FALSE(packer.insert(33, 1));
    EXPECT_FALSE(packer.insert(8, 28)) << "only the 7 columns from x 25 are that free";
    // These 7 columns are still at height 0, so a block of the full page height just fits.
    EXPECT_TRUE(packer.insert(7, 32));
    packer.reset();
    EXPECT_EQ(packer.skyline(), (std::vector<Segment>{{0, 0, 32}}));
}

TEST(AtlasKeyTest, PathsHashWithTheFixedStartValueAndUiFoldersAreRecognised)
{
    EXPECT_EQ(atlasKeyForPath(""), 0x14650FB0739D0383ULL);
    EXPECT_EQ(atlasKeyForPath("__white__"), 0x93f432a57eaa93f8ULL);
    EXPECT_EQ(atlasKeyForPath("/images/ui/button.png"), 0x1bd93970d03afabbULL);

    // A folder must match as a whole name: "/images/uix" and "xfonts" are not UI paths. The
    // leading slash is optional, and fonts also count below "/data".
    const struct
    {
        const char* path;
        bool ui;
    } cases[] = {{"/images/ui/button", true}, {"images/ui/x.png", true}, {"/data/fonts/verdana.png", true},
                 {"fonts/a", true},           {"/images/game/x", false}, {"/images/uix/a", false},
                 {"xfonts/a", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isUiAtlasPath(c.path), c.ui) << c.path;
}

class TextureAtlasTest : public GlFixture
{
protected:
    void TearDown() override
    {
        // The atlases own GL textures, so they are terminated while the fixture's GL context still
        // exists.
        g_atlases.terminate();
        GlFixture::TearDown();
        // g_graphics is global, so a limit set by restartWithMaxTextureSize() would otherwise
        // carry over into later tests.
        g_graphics.setMaxTextureSize(-1);
    }

    /// Restarts the device with a lower texture size limit.
    void restartWithMaxTextureSize(int size)
    {
        // The new limit takes effect through init(), which is why the device is taken down first.
        // Tests ask g_atlases for its atlases again afterwards and do not reuse earlier pointers.
        g_graphics.terminate();
        g_graphics.setMaxTextureSize(size);
        g_graphics.init();
    }
};

TEST_F(TextureAtlasTest, PagesFollowTheDeviceLimitAndTheWhiteEntryComesFirst)
{
    ASSERT_TRUE(g_atlases.getUiAtlas());
    const int deviceMax = g_graphics.getMaxTextureSize();
    EXPECT_EQ(g_atlases.getSpriteAtlas()->getPageSize(), std::min(deviceMax, 2048));

    const AtlasRegion* white = g_atlases.getWhiteRegion();
    ASSERT_TRUE(white);
    EXPECT_EQ(white->pageIndex, 0);
    EXPECT_EQ(white->rect, Rect(0, 0, 1, 1));
    EXPECT_EQ(white->key, atlasKeyForPath("__white__"));
    EXPECT_TRUE(white->callerFlag);
    EXPECT_EQ(texel(*white->texture, 0, 0), (Texel{255, 255, 255, 255}));
    EXPECT_TRUE(g_painter->hasWhiteRegion());

    // The two smooth atlases have a border of 1 because linear filtering also reads neighbouring
    // texels, which would otherwise belong to another picture. The unfiltered UI atlas needs none.
    const struct
    {
        const char* name;
        int maxPages, border;
        bool smooth;
    } expected[] = {{"ui", 1, 0, false}, {"sprite", 12, 1, true}, {"outfit", 4, 1, true}};
    TextureAtlas* atlases[] = {g_atlases.getUiAtlas(), g_atlases.getSpriteAtlas(), g_atlases.getOutfitAtlas()};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(atlases[i]->getName(), expected[i].name);
        EXPECT_EQ(atlases[i]->getMaxPages(), expected[i].maxPages);
        EXPECT_EQ(atlases[i]->getBorder(), expected[i].border);
        EXPECT_EQ(atlases[i]->isSmooth(), expected[i].smooth);
    }

    restartWithMaxTextureSize(1024);
    EXPECT_EQ(g_atlases.getUiAtlas()->getPageSize(), 1024);
}

TEST_F(TextureAtlasTest, PicturesAreUploadedInsideTheirTransparentBorder)
{
    TextureAtlas& sprites = *g_atlases.getSpriteAtlas();
    auto picture = solidImage(3, 2, {200, 100, 50, 255});
    // Byte 3 is the alpha of the first pixel. Its colour bytes stay 200, 100, 50 in the image, so
    // reading zeros back shows that the upload cleared them.
    picture->getPixels()[3] = 0; // one fully transparent pixel, stored as zeros
    const AtlasRegion* region = sprites.addImage(77, picture, false, 3);
    ASSERT_TRUE(region);
    // With a border of 1 on each side the 3x2 picture takes a 5x4 block at the page origin. The
    // region covers the picture alone, from corner (1, 1) to corner (3, 2).
    EXPECT_EQ(region->rect, Rect(Point(1, 1), Point(3, 2)));
    EXPECT_EQ(region->pageIndex, 0);
    EXPECT_EQ(sprites.getPageGroup(0), 3);
    EXPECT_FALSE(region->callerFlag);

    const auto page = readTexture(*region->texture, 0, 0, 5, 4);
    const auto at = [&](int x, int y) {
        const uint8_t* p = &page[size_t(y * 5 + x) * 4];
        return Texel{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(0, 0), (Texel{0, 0, 0, 0}));
    EXPECT_EQ(at(1, 1), (Texel{0, 0, 0, 0})) << "the transparent pixel";
    EXPECT_EQ(at(2, 1), (Texel{200, 100, 50, 255}));
    EXPECT_EQ(at(3, 2), (Texel{200, 100, 50, 255}));
    EXPECT_EQ(at(4, 2), (Texel{0, 0, 0, 0}));
    EXPECT_EQ(at(2, 3), (Texel{0, 0, 0, 0}));

    // The same key returns the same region, whatever the image.
    EXPECT_EQ(sprites.addImage(77, solidImage(9, 9, {}), false, 3), region);
    EXPECT_EQ(sprites.findRegion(77), region);
    // Nothing for empty or non-RGBA pictures.
    EXPECT_FALSE(sprites.addImage(78, std::make_shared<Image>(Size(0, 0)), false, 3));
    // This image has three bytes per pixel instead of four.
    EXPECT_FALSE(sprites.addImage(79, std::make_shared<Image>(Size(2, 2), 3), false, 3));
    EXPECT_FALSE(sprites.addImage(80, nullptr, false, 3));
}

TEST_F(TextureAtlasTest, APictureAsLargeAsAPageFitsOnlyWithoutBorder)
{
    restartWithMaxTextureSize(256);
    const int p = g_atlases.getUiAtlas()->getPageSize();
    ASSERT_EQ(p, 256);
    // The picture is 255 pixels wide and high. Beside the 1x1 white entry it fills x 1 to 255 from
    // row 0, which is lower than the row 1 it would get at x 0.
    const AtlasRegion* big = g_atlases.getUiAtlas()->addImage(1, solidImage(p - 1, p - 1, {1, 1, 1, 255}), true);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->rect.topLeft(), Point(1, 0)) << "beside the white entry";
    // With its border it needs 255 + 2 = 257 pixels on a 256 page, so no page could ever hold it.
    // Such a refusal must not mark the atlas as saturated or log a warning.
    EXPECT_FALSE(g_atlases.getSpriteAtlas()->addImage(1, solidImage(p - 1, p - 1, {}), false, 3));
    EXPECT_FALSE(g_atlases.getSpriteAtlas()->isSaturated());
    EXPECT_FALSE(logged("saturated"));
}

TEST_F(TextureAtlasTest, AFullAtlasWarnsOnceAndGroupsFallBackToAnyPage)
{
    restartWithMaxTextureSize(64);
    TextureAtlas& outfits = *g_atlases.getOutfitAtlas();
    // Four pages, each filled by one 62x62 picture (64x64 with its border), groups 1 to 4.
    for (int group = 1; group <= 4; ++group)
        ASSERT_TRUE(outfits.addImage(uint64_t(group), solidImage(62, 62, {}), false, uint8_t(group)));
    EXPECT_EQ(outfits.getPageCount(), 4);
    // Even a 1x1 picture needs a 3x3 block with its border, and all four pages are filled to the
    // edge.
    EXPECT_FALSE(outfits.addImage(10, solidImage(1, 1, {}), false, 9));
    EXPECT_TRUE(outfits.isSaturated());
    EXPECT_TRUE(logged("Atlas 'outfit' saturated: 4 page(s) of 64x64 full (4 entries); further sprites fall back to "
                       "the unbatched draw path."));

    // After a clear, group 9 fits on no group-9 page and no page can be added: it takes the first with room.
    outfits.clear();
    EXPECT_FALSE(outfits.isSaturated());
    EXPECT_EQ(outfits.getRegionCount(), 0u);
    const AtlasRegion* placed = outfits.addImage(11, solidImage(10, 10, {}), false, 9);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->pageIndex, 0);

    // Saturating again logs nothing more.
    for (int i = 0; i < 40; ++i)
        outfits.addImage(uint64_t(100 + i), solidImage(30, 30, {}), false, 9);
    EXPECT_TRUE(outfits.isSaturated());
    const auto lines = logSince();
    // The clear reset isSaturated(), yet the warning must still appear only once in the whole
    // test, so the atlas has to remember separately that it has warned.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("saturated") != std::string::npos; }),
              1);
}

TEST_F(TextureAtlasTest, HandlesStopAnsweringOnceTheAtlasDropsItsRegions)
{
    auto atlas = std::make_unique<TextureAtlas>("test", 64, false, 1, 0);
    const AtlasRegion* region = atlas->addImage(5, solidImage(2, 2, {}), true);
    ASSERT_TRUE(region);
    // A handle is the way to keep a region across a clear: it answers null once the region is
    // gone, while the raw pointer gives no sign of it.
    AtlasRegionHandle handle = atlas->handleFor(region);
    EXPECT_EQ(handle.get(), region);
    atlas->clear();
    EXPECT_FALSE(handle.get());

    AtlasRegionHandle second = atlas->handleFor(atlas->addImage(6, solidImage(2, 2, {}), true));
    EXPECT_TRUE(second.get());
    // Here the atlas itself is destroyed, so the handle must be able to answer without reaching
    // into it.
    atlas.reset();
    EXPECT_FALSE(second.get()) << "the atlas is gone";
}

} // namespace
