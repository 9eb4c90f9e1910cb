#include "DrawFixture.h"

#include "client/draw/OutfitComposites.h"
#include "client/world/WorldTime.h"

#include "framework/core/EventDispatcher.h"
#include "framework/graphics/AtlasManager.h"
#include "framework/graphics/TextureAtlas.h"
#include "framework/image/Image.h"
#include "support/GlSpy.h"
#include "support/ManualClock.h"

namespace {

using namespace drawtest;

constexpr Rgb kGrey = {200, 100, 50};

std::array<uint8_t, 4> pixelOf(const Image& image, int x, int y)
{
    const uint8_t* p = image.getPixels().data() + (size_t(y) * image.getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

const OutfitColors kColors{Color(1.0f, 0.0f, 0.0f), Color(0.5f, 0.25f, 1.0f), Color(0.25f, 0.5f, 1.0f),
                           Color(0.0f, 0.0f, 0.0f)};

/// A creature of one tile with a colour mask and three addon rows; each row's picture is a box of its
/// own in the top row of pixels, so the rows drawn can be told apart.
class OutfitCompositesTest : public DrawFixture
{
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        DatWriter dat;
        // Sprites by row: layer 0, then the mask.
        dat.creature().group({.layers = 2, .patternY = 3, .sprites = {1, 2, 3, 4, 5, 4}});
        dat.item().group({.sprites = {1}});
        SprWriter spr;
        // Row 0: the body, tinted by a mask of every part, one odd colour and a spot over nothing.
        spr.picture(spritePicture({{0, 4, 31, 31, kGrey}}));         // 1
        spr.picture(spritePicture({{0, 4, 7, 31, {255, 255, 0}},     // 2: head
                                   {8, 4, 15, 31, {255, 0, 0}},      //    body
                                   {16, 4, 23, 31, {0, 255, 0}},     //    legs
                                   {24, 4, 27, 31, {0, 0, 255}},     //    feet
                                   {28, 4, 31, 31, {255, 255, 1}},   //    no part
                                   {0, 0, 3, 0, {255, 0, 0}}}));     //    over nothing
        spr.picture(spritePicture({{0, 0, 1, 1, {255, 255, 255}}})); // 3: row 1
        spr.picture(spritePicture({}));                              // 4: no mask
        spr.picture(spritePicture({{4, 0, 5, 1, {255, 255, 255}}})); // 5: row 2
        load(dat, spr);
    }
};

TEST_F(OutfitCompositesTest, TheCompositeMultipliesEachPartAndDrawsTheWornAddonRows)
{
    const auto plain = getOutfitCompositeImage(creature(1), FrameGroupIdle, 0, 0, 0, 0, kColors);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->getSize(), Size(32, 32));
    // channel = byte of the colour x channel / 255, in integers.
    EXPECT_EQ(pixelOf(*plain, 2, 10), (std::array<uint8_t, 4>{200, 0, 0, 255}));
    EXPECT_EQ(pixelOf(*plain, 10, 10), (std::array<uint8_t, 4>{127 * 200 / 255, 63 * 100 / 255, 50, 255}));
    EXPECT_EQ(pixelOf(*plain, 20, 10), (std::array<uint8_t, 4>{63 * 200 / 255, 127 * 100 / 255, 50, 255}));
    EXPECT_EQ(pixelOf(*plain, 25, 10), (std::array<uint8_t, 4>{0, 0, 0, 255}));
    EXPECT_EQ(pixelOf(*plain, 30, 10), (std::array<uint8_t, 4>{200, 100, 50, 255})) << "(255, 255, 1) tints nothing";
    EXPECT_EQ(pixelOf(*plain, 2, 0)[3], 0) << "a mask over a transparent pixel leaves it";
    EXPECT_EQ(pixelOf(*plain, 4, 0)[3], 0) << "no addon row without its bit";

    const struct
    {
        uint32_t addons;
        bool row1, row2;
    } cases[] = {{1, true, false}, {2, false, true}, {3, true, true}, {~0u, true, true}};
    for (const auto& c : cases) {
        const auto image = getOutfitCompositeImage(creature(1), FrameGroupIdle, 0, c.addons, 0, 0, kColors);
        EXPECT_EQ(pixelOf(*image, 0, 0)[3] != 0, c.row1) << "addons " << c.addons;
        EXPECT_EQ(pixelOf(*image, 4, 0)[3] != 0, c.row2) << "addons " << c.addons;
    }

    // Other types compose their layer only, untinted.
    const auto itemImage = getOutfitCompositeImage(item(100), FrameGroupIdle, 0, 0, 0, 0, kColors);
    EXPECT_EQ(pixelOf(*itemImage, 10, 10), (std::array<uint8_t, 4>{200, 100, 50, 255}));
}

TEST_F(OutfitCompositesTest, TheKeyIsFnv1aOverTheLookAndItsColoursAsBytes)
{
    // Look 1, group 0, pattern 2, addons 3, z 0, phase 1; head (255, 0, 0), body white, legs (127, 63, 255),
    // feet black, computed apart from the client.
    const OutfitColors colors{Color(1.0f, 0.0f, 0.0f), Color(1.0f, 1.0f, 1.0f), Color(0.5f, 0.25f, 1.0f),
                              Color(0.0f, 0.0f, 0.0f)};
    EXPECT_EQ(outfitCompositeKey(1, FrameGroupIdle, 2, 3, 0, 1, colors), 0xe9a418788429df33ULL);
    EXPECT_NE(outfitCompositeKey(1, FrameGroupIdle, 2, 3, 0, 1, colors),
              outfitCompositeKey(1, FrameGroupIdle, 2, 3, 0, 1, kColors));
}

TEST_F(OutfitCompositesTest, TheSameOutfitGetsTheSameRegionAndAnotherColourANewOne)
{
    GlSpy<&GlFunctions::glTexSubImage2D> uploads;
    const AtlasRegion* first = g_outfitComposites.getOutfitComposite(&creature(1), FrameGroupIdle, 0, 1, 0, 0, kColors);
    ASSERT_TRUE(first);
    EXPECT_EQ(g_outfitComposites.getOutfitComposite(&creature(1), FrameGroupIdle, 0, 1, 0, 0, kColors), first);
    EXPECT_EQ(uploads.count(), 1u) << "composed and uploaded once";
    EXPECT_EQ(first->rect.size(), Size(32, 32));
    EXPECT_EQ(g_atlases.getOutfitAtlas()->getPageGroup(first->pageIndex), 9);

    OutfitColors other = kColors;
    other.feet = Color(1.0f, 1.0f, 1.0f);
    const AtlasRegion* second = g_outfitComposites.getOutfitComposite(&creature(1), FrameGroupIdle, 0, 1, 0, 0, other);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(g_outfitComposites.size(), 2u);

    EXPECT_EQ(g_outfitComposites.getOutfitComposite(nullptr, FrameGroupIdle, 0, 1, 0, 0, kColors), nullptr);
    g_sprites.unload();
    EXPECT_EQ(g_outfitComposites.getOutfitComposite(&creature(1), FrameGroupIdle, 0, 1, 0, 0, kColors), nullptr);
}

TEST_F(OutfitCompositesTest, AFullAtlasIsRecycledAtMostOnceInTenSeconds)
{
    ManualClock clock;
    EventDispatcher dispatcher;
    world::setTimeSource(&clock.clock(), &dispatcher);
    clock.setMicros(100'000'000);
    // One page of 128 pixels holds nine 32 x 32 composites with their borders.
    TextureAtlas atlas("test", 128, true, 1, 1);
    OutfitComposites composites(&atlas);
    const auto composite = [&](int shade) {
        OutfitColors colors = kColors;
        colors.head = Color(float(shade) / 64.0f, 0.0f, 0.0f);
        return composites.getOutfitComposite(&creature(1), FrameGroupIdle, 0, 0, 0, 0, colors);
    };

    for (int shade = 0; shade < 9; ++shade)
        ASSERT_TRUE(composite(shade)) << shade;
    EXPECT_FALSE(atlas.isSaturated());
    const AtlasRegion* tenth = composite(9);
    ASSERT_TRUE(tenth) << "the full atlas is emptied and the composite placed";
    EXPECT_TRUE(composites.hasRecycled());
    EXPECT_EQ(composites.size(), 1u);
    EXPECT_EQ(atlas.getRegionCount(), 1u);

    // Full again within ten seconds: the miss is kept and asked for once.
    clock.advanceMillis(9999);
    for (int shade = 10; shade < 18; ++shade)
        ASSERT_TRUE(composite(shade)) << shade;
    GlSpy<&GlFunctions::glTexSubImage2D> uploads;
    EXPECT_EQ(composite(18), nullptr);
    EXPECT_EQ(composite(18), nullptr);
    EXPECT_EQ(composites.size(), 10u) << "the miss is cached";
    EXPECT_EQ(atlas.getRegionCount(), 9u);
    EXPECT_EQ(composite(10), composite(10)) << "placed ones still answer";

    // Ten seconds after the last recycling the cached miss may recycle.
    clock.advanceMillis(1);
    EXPECT_TRUE(composite(18));
    EXPECT_EQ(composites.size(), 1u);
    EXPECT_EQ(uploads.count(), 1u);
    world::setTimeSource(nullptr, nullptr);
}

TEST_F(OutfitCompositesTest, RegionsOfAnAtlasEmptiedElsewhereAreComposedAgain)
{
    const AtlasRegion* before =
        g_outfitComposites.getOutfitComposite(&creature(1), FrameGroupIdle, 0, 0, 0, 0, kColors);
    ASSERT_TRUE(before);
    g_atlases.getOutfitAtlas()->clear();
    const AtlasRegion* after = g_outfitComposites.getOutfitComposite(&creature(1), FrameGroupIdle, 0, 0, 0, 0, kColors);
    ASSERT_TRUE(after);
    EXPECT_EQ(g_atlases.getOutfitAtlas()->findRegion(after->key), after);
}

} // namespace
