/*
 * Checks how the sprites of a thing type are packed into one texture per phase. Each test writes a
 * small set of things and sprites, loads it through the shared fixture, and asks ThingTypeTextures
 * for a texture, for the frames inside it or for the image it is built from. A frame is a trimmed
 * rectangle of the texture together with its offset in the untrimmed cell, so most checks compare
 * these two with the sprite that was drawn. Other checks follow the texture into the sprite atlas,
 * through its deferred build, and into the log when the data cannot be packed.
 */
#include "DrawFixture.h"

#include "client/draw/ThingTypeTextures.h"

#include "framework/graphics/AtlasManager.h"
#include "framework/graphics/TextureReadback.h"
#include "framework/image/Image.h"

namespace {

using namespace drawtest;

constexpr Rgb kRed = {220, 20, 30};
constexpr Rgb kGrey = {200, 200, 200};
constexpr Rgb kBlue = {0, 0, 255};

// Both points belong to the rectangle: (2, 2) to (33, 33) is 32 x 32.
Rect corners(int x1, int y1, int x2, int y2)
{
    return Rect(Point(x1, y1), Point(x2, y2));
}

// Reads an image in memory, four bytes per pixel and row by row, without a range check. The
// textures themselves are read through readTexture and texel.
std::array<uint8_t, 4> pixelOf(const Image& image, int x, int y)
{
    const uint8_t* p = image.getPixels().data() + (size_t(y) * image.getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

using ThingTypeTexturesTest = DrawFixture;

TEST_F(ThingTypeTexturesTest, AnOpaqueTileMakesA35By35TextureInTheSpriteAtlas)
{
    DatWriter dat;
    dat.item().group({});
    SprWriter spr;
    spr.picture(spritePicture({{0, 0, 31, 31, kRed}}));
    load(dat, spr);

    const ThingType& type = item(100);
    const TexturePtr& texture = ThingTypeTextures::getTexture(type, 0, FrameGroupIdle);
    ASSERT_TRUE(texture);
    // The 32 pixels of the tile with 2 empty ones before them and 1 after: the frame covers 2 to
    // 33 of 0 to 34.
    EXPECT_EQ(texture->getSize(), Size(35, 35));
    const auto* frame = ThingTypeTextures::findFrame(type, 0, FrameGroupIdle, 0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->rect, corners(2, 2, 33, 33));
    EXPECT_EQ(frame->offset, Point(0, 0));
    // Compares the addresses of the returned references, so a second call has to find the stored
    // texture instead of building an equal one.
    EXPECT_EQ(&ThingTypeTextures::getTexture(type, 0, FrameGroupIdle), &texture) << "built once";

    // In the atlas under its key, on a page of plain items; its own pixels wait until asked for.
    const uint64_t key = uint64_t(ThingCategoryItem) << 56 | uint64_t(100) << 32;
    // The key holds the category from bit 56, the id from bit 32 and the phase from bit 16. Phase
    // 0 adds nothing, so it is left out above.
    const AtlasRegion* region = g_atlases.getSpriteAtlas()->findRegion(key);
    ASSERT_TRUE(region);
    EXPECT_EQ(texture->getAtlasRegion(), region);
    EXPECT_EQ(region->rect.size(), Size(35, 35));
    EXPECT_EQ(g_atlases.getSpriteAtlas()->getPageGroup(region->pageIndex), 7);
    // Has to be checked before readTexture below, which makes the texture build its pixels.
    EXPECT_TRUE(texture->isDeferred());
    EXPECT_TRUE(texture->isSmooth());

    // Asked for, they are the same picture again.
    const auto pixels = readTexture(*texture, 0, 0, 35, 35);
    // Built directly from the sprites, as a reference for what the deferred texture produces.
    const auto built = ThingTypeTextures::buildTextureImage(type, 0, FrameGroupIdle, false);
    EXPECT_EQ(pixels, built->getPixels());
    EXPECT_EQ(texel(*texture, 2, 2), (std::array<uint8_t, 4>{220, 20, 30, 255}));
    // The column just left of the frame belongs to the margin and is transparent.
    EXPECT_EQ(texel(*texture, 1, 2)[3], 0);
}

TEST_F(ThingTypeTexturesTest, FramesAreTrimmedToTheirVisiblePixels)
{
    const struct
    {
        std::vector<uint8_t> sprite;
        Point offset;
        Size size; ///< of the trimmed frame; invalid when nothing is visible
        // The larger distance from the offset to the far edges of the 32 pixel cell, not the
        // frame's own size: offset (4, 10) gives max(28, 22) = 28, and offset (31, 31) gives 1.
        int exactSize;
    } cases[] = {
        {spritePicture({{4, 10, 27, 31, kRed}}), {4, 10}, {24, 22}, 28},
        {spritePicture({{0, 0, 0, 0, kRed}}), {0, 0}, {1, 1}, 32},
        {spritePicture({{31, 31, 31, 31, kRed}}), {31, 31}, {1, 1}, 1},
        {spritePicture({{3, 0, 3, 5, kRed}, {20, 29, 22, 29, kBlue}}), {3, 0}, {20, 30}, 32},
        {spritePicture({}), {31, 31}, {0, 0}, 1},
    };
    DatWriter dat;
    SprWriter spr;
    for (const auto& c : cases) {
        spr.picture(c.sprite);
        // The distance from the start of the array is the case's index, so case i becomes item 100
        // + i with sprite i + 1.
        dat.item().group({.sprites = {uint32_t(&c - cases + 1)}});
    }
    load(dat, spr);

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        const ThingType& type = item(uint16_t(100 + i));
        EXPECT_EQ(ThingTypeTextures::getExactSize(type, 0, 0, 0, 0, 0, FrameGroupIdle), cases[i].exactSize);
        const auto* frame = ThingTypeTextures::findFrame(type, 0, FrameGroupIdle, 0);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->offset, cases[i].offset);
        // A sprite without a visible pixel still gets a frame and a texture, but the frame's
        // rectangle is invalid and the texture shrinks to 1 x 1.
        if (cases[i].size.width() == 0) {
            EXPECT_FALSE(frame->rect.isValid());
            EXPECT_EQ(ThingTypeTextures::getTexture(type, 0, FrameGroupIdle)->getSize(), Size(1, 1));
        } else {
            EXPECT_EQ(frame->rect.size(), cases[i].size);
        }
    }
    // The last number before the group is the phase, the second one the x pattern. Either one past
    // its range gives 0.
    EXPECT_EQ(ThingTypeTextures::getExactSize(item(100), 0, 0, 0, 0, 1, FrameGroupIdle), 0) << "no such phase";
    EXPECT_EQ(ThingTypeTextures::getExactSize(item(100), 0, 1, 0, 0, 0, FrameGroupIdle), 0) << "no such frame";
}

TEST_F(ThingTypeTexturesTest, AllLayersOfAnItemShareOneCellAndPatternsGetCellsOfTheirOwn)
{
    // Two layers and two pattern columns, 2 x 1 tiles: layer 1 lies over layer 0, and the tiles
    // fill each cell from its right.
    DatWriter dat;
    // Tiles run fastest, then layers, then pattern columns: {1, 2} and {3, 0} are the two layers
    // of column 0, {4, 0} and {0, 0} those of column 1.
    dat.item().group({.width = 2, .realSize = 64, .layers = 2, .patternX = 2, .sprites = {1, 2, 3, 0, 4, 0, 0, 0}});
    SprWriter spr;
    spr.picture(spritePicture({{0, 0, 31, 31, kGrey}})); // 1: x 0, layer 0, tile 0 (the right one)
    spr.picture(spritePicture({{0, 0, 31, 31, kBlue}})); // 2: x 0, layer 0, tile 1 (the left one)
    spr.picture(spritePicture({{8, 8, 15, 15, kRed}}));  // 3: x 0, layer 1, tile 0, over sprite 1
    spr.picture(spritePicture({{0, 0, 1, 1, kRed}}));    // 4: x 1, layer 0, tile 0
    load(dat, spr);

    const ThingType& type = item(100);
    const auto image = ThingTypeTextures::buildTextureImage(type, 0, FrameGroupIdle, true);
    ASSERT_TRUE(image);
    const auto* first = ThingTypeTextures::findFrame(type, 0, FrameGroupIdle, 0);
    const auto* second = ThingTypeTextures::findFrame(type, 0, FrameGroupIdle, 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->rect.size(), Size(64, 32));
    EXPECT_EQ(first->offset, Point(0, 0));
    // With an offset of (0, 0) nothing was trimmed at the top left, so positions in the cell can
    // be added to this point directly.
    const Point at = first->rect.topLeft();
    EXPECT_EQ(pixelOf(*image, at.x + 5, at.y + 5), (std::array<uint8_t, 4>{0, 0, 255, 255})) << "tile 1 on the left";
    EXPECT_EQ(pixelOf(*image, at.x + 40, at.y + 5), (std::array<uint8_t, 4>{200, 200, 200, 255}));
    // The right tile starts at x 32 and the red patch at 8 within it. The check before it reads
    // the same column at y 5, above the patch, and still finds grey.
    EXPECT_EQ(pixelOf(*image, at.x + 32 + 8, at.y + 8), (std::array<uint8_t, 4>{220, 20, 30, 255})) << "layer 1";
    // The offset counts from the whole 64 x 32 cell, so the empty left tile shows up as 32 pixels.
    EXPECT_EQ(second->offset, Point(32, 0)) << "only the right tile of pattern 1 is drawn";
    EXPECT_EQ(second->rect.size(), Size(2, 2));
    // Had the layers kept frames of their own, there would be four frames; merged, there is one
    // for each of the two pattern columns.
    EXPECT_EQ(ThingTypeTextures::findFrame(type, 0, FrameGroupIdle, 2), nullptr) << "one layer slot";
}

TEST_F(ThingTypeTexturesTest, OutfitsWithAMaskLayerGetFiveSlotsWithWhiteMasksAndStayOutOfTheAtlas)
{
    DatWriter dat;
    dat.creature().group({.layers = 2, .sprites = {1, 2}});
    SprWriter spr;
    spr.picture(spritePicture({{0, 0, 31, 31, kGrey}}));
    // The mask: head yellow on top, body red, legs green, feet blue at the bottom, one odd colour.
    spr.picture(spritePicture({{0, 0, 31, 7, {255, 255, 0}},
                               {0, 8, 31, 15, {255, 0, 0}},
                               {0, 16, 31, 23, {0, 255, 0}},
                               {0, 24, 31, 30, {0, 0, 255}},
                               {0, 31, 31, 31, {255, 255, 1}}}));
    load(dat, spr);

    const ThingType& type = creature(1);
    const TexturePtr& texture = ThingTypeTextures::getTexture(type, 0, FrameGroupIdle);
    ASSERT_TRUE(texture);
    // The textures of plain items, and of creatures without a mask layer, do have a region; the
    // second layer makes the difference.
    EXPECT_EQ(texture->getAtlasRegion(), nullptr);
    const auto image = ThingTypeTextures::buildTextureImage(type, 0, FrameGroupIdle, false);

    // The group has a single pattern, so a slot number is also the frame index. The odd colour in
    // the last row matches none of the four parts and enlarges no mask: head stays 8 rows high and
    // feet stops after 7.
    const struct
    {
        int slot;
        Point offset;
        Size size;
    } slots[] = {
        {0, {0, 0}, {32, 32}},                                // the outfit
        {ThingTypeTextures::kBodyMaskSlot, {0, 8}, {32, 8}},  // red
        {ThingTypeTextures::kLegsMaskSlot, {0, 16}, {32, 8}}, // green
        {ThingTypeTextures::kFeetMaskSlot, {0, 24}, {32, 7}}, // blue
        {ThingTypeTextures::kHeadMaskSlot, {0, 0}, {32, 8}},  // yellow
    };
    for (const auto& s : slots) {
        SCOPED_TRACE(testing::Message() << "slot " << s.slot);
        const auto* frame = ThingTypeTextures::findFrame(type, 0, FrameGroupIdle, s.slot);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->offset, s.offset);
        EXPECT_EQ(frame->rect.size(), s.size);
        // Aligned by 8: the packed frame keeps its source position modulo 8 (cells start at multiples of 32).
        EXPECT_EQ(frame->rect.left() % 8, 0);
        EXPECT_EQ(frame->rect.top() % 8, s.offset.y % 8);
        // The outfit keeps its colours, while the masks turn white whatever their colour was in
        // the sprite, so that a part's colour can be multiplied in when drawing.
        const std::array<uint8_t, 4> inside =
            s.slot == 0 ? std::array<uint8_t, 4>{200, 200, 200, 255} : std::array<uint8_t, 4>{255, 255, 255, 255};
        EXPECT_EQ(pixelOf(*image, frame->rect.left(), frame->rect.top()), inside);
        // The right and bottom edges are inclusive, so this is the last pixel of the frame.
        EXPECT_EQ(pixelOf(*image, frame->rect.right(), frame->rect.bottom()), inside);
    }
    EXPECT_EQ(ThingTypeTextures::findFrame(type, 0, FrameGroupIdle, 5), nullptr);
}

TEST_F(ThingTypeTexturesTest, TexturesKeyAndGroupByKind)
{
    DatWriter dat;
    dat.item().value(ThingAttrGround, 100).group({});                  // 100: ground
    dat.item().flag(ThingAttrGroundBorder).group({});                  // 101
    dat.item().flag(ThingAttrOnBottom).group({});                      // 102
    dat.item().flag(ThingAttrOnTop).group({});                         // 103
    // With both flags set, the item has to land in group 5 of on-bottom items, not in group 6.
    dat.item().flag(ThingAttrOnTop).flag(ThingAttrOnBottom).group({}); // 104: on-bottom goes first
    dat.item().group({.phases = 2, .durations = {{100, 100}, {100, 100}}, .sprites = {1, 1}}); // 105
    dat.creature().group({});
    dat.effect().group({});
    dat.missile().group({});
    SprWriter spr;
    spr.picture(spritePicture({{0, 0, 31, 31, kRed}}));
    load(dat, spr);

    const struct
    {
        const ThingType* type;
        int phase;
        // Ground, borders, on-bottom, on-top and other items have groups 3 to 7, creatures 8,
        // effects and missiles share 10.
        uint8_t group;
    } cases[] = {
        {&item(100), 0, 3},   {&item(101), 0, 4},  {&item(102), 0, 5},
        {&item(103), 0, 6},   {&item(104), 0, 5},  {&item(105), 1, 7},
        {&creature(1), 0, 8}, {&effect(1), 0, 10}, {g_things.getThingType(1, ThingCategoryMissile).get(), 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "category " << int(c.type->getCategory()) << " id " << c.type->getId());
        EXPECT_EQ(ThingTypeTextures::atlasGroup(*c.type), c.group);
        ASSERT_TRUE(ThingTypeTextures::getTexture(*c.type, c.phase, FrameGroupIdle));
        // Item 105 in phase 1 has category 0, so its key is 105 << 32 | 1 << 16, or 0x6900010000.
        const uint64_t key =
            uint64_t(c.type->getCategory()) << 56 | uint64_t(c.type->getId()) << 32 | uint64_t(c.phase) << 16;
        const AtlasRegion* region = g_atlases.getSpriteAtlas()->findRegion(key);
        ASSERT_TRUE(region);
        // The group is a property of the whole page, so things of different groups cannot share
        // one.
        EXPECT_EQ(g_atlases.getSpriteAtlas()->getPageGroup(region->pageIndex), c.group);
    }
}

TEST_F(ThingTypeTexturesTest, APhaseTextureRebuildsItsPixelsOnlyWhileItsTypeLives)
{
    DatWriter dat;
    dat.creature().group({.layers = 2, .sprites = {1, 1}});
    SprWriter spr;
    spr.picture(spritePicture({{0, 0, 31, 31, kGrey}}));
    load(dat, spr);

    // A copy of the pointer, not the reference that getTexture returns, so that the texture
    // outlives its type.
    const TexturePtr kept = ThingTypeTextures::getTexture(creature(1), 0, FrameGroupIdle);
    ASSERT_TRUE(kept && kept->isDeferred());
    g_things.terminate();
    // Asking for the id is what starts the deferred build. With the type gone there is nothing to
    // build from, and the id stays 0.
    EXPECT_EQ(kept->getId(), 0u) << "the type is gone: the texture stays blank";
    // Leaves the things initialised again, as the fixture's teardown would find them after any
    // other test.
    g_things.init();
}

TEST_F(ThingTypeTexturesTest, GroupsWithoutSizeAndSpritesPastTheFileDrawNothingAndAreReportedOnce)
{
    DatWriter dat;
    dat.item().group({.width = 0, .realSize = 0, .sprites = {}});                               // 100: no size
    dat.item().group({.phases = 2, .durations = {{100, 100}, {100, 100}}, .sprites = {1, 99}}); // 101
    SprWriter spr;
    spr.picture(spritePicture({{0, 0, 31, 31, kRed}}));
    load(dat, spr);

    // Taken after loading, so that only messages from the texture code are counted.
    const size_t mark = logMark();
    // Each attempt fails again, but only one of the three may reach the log.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(ThingTypeTextures::getTexture(item(100), 0, FrameGroupIdle));
    EXPECT_EQ(countLogged("Thing type 100 of category 0 has a frame group without size", mark), 1);

    EXPECT_TRUE(ThingTypeTextures::getTexture(item(101), 0, FrameGroupIdle));
    const TexturePtr& second = ThingTypeTextures::getTexture(item(101), 1, FrameGroupIdle);
    ASSERT_TRUE(second);
    // The unknown sprite costs only its own pixels: the texture of phase 1 exists, with a frame
    // that shows nothing.
    EXPECT_FALSE(ThingTypeTextures::findFrame(item(101), 1, FrameGroupIdle, 0)->rect.isValid());
    second->getId(); // the deferred rebuild meets the id again
    EXPECT_EQ(countLogged("names sprite 99, past the 1 sprites", mark), 1);
    // The id past the end is reported by the message above alone, not a second time as a failed
    // sprite lookup.
    EXPECT_EQ(countLogged("Failed to get sprite id", mark), 0);
}

TEST_F(ThingTypeTexturesTest, FramesPastTheLargestScratchPictureAreLeftOutAndReportedOnce)
{
    // 80 frames of 4 x 4 tiles need 1280 tiles; 64 of them fit into 32 x 32 tiles. A group 40 tiles wide
    // fits none.
    std::vector<uint32_t> sprites(4 * 4 * 2 * 4 * 4, 1);
    DatWriter dat;
    // 4 x 4 patterns times five slots make the 80 frames. The list itself needs 16 tiles * 2
    // layers * 16 patterns = 512 ids, as the masks all come from layer 1.
    dat.creature().group({.width = 4, .height = 4, .layers = 2, .patternX = 4, .patternY = 4, .sprites = sprites});
    dat.creature().group({.width = 40, .sprites = std::vector<uint32_t>(40, 1)});
    SprWriter spr;
    spr.picture(spritePicture({{0, 0, 31, 31, kGrey}}));
    load(dat, spr);

    const size_t mark = logMark();
    ASSERT_TRUE(ThingTypeTextures::getTexture(creature(1), 0, FrameGroupIdle));
    // Frames 0 to 15 are the outfit (slot 0), 64 to 79 the head masks of slot 4, past the picture.
    for (int frame = 0; frame < 16; ++frame)
        EXPECT_TRUE(ThingTypeTextures::findFrame(creature(1), 0, FrameGroupIdle, frame)->rect.isValid()) << frame;
    // A frame's index is its slot times the 16 patterns plus the pattern, so slot 4 begins at 4 *
    // 16 = 64.
    for (int frame = 64; frame < 80; ++frame)
        EXPECT_FALSE(ThingTypeTextures::findFrame(creature(1), 0, FrameGroupIdle, frame)->rect.isValid()) << frame;
    // A second build meets the same limit and must not report it again.
    ThingTypeTextures::buildTextureImage(creature(1), 0, FrameGroupIdle, true);
    EXPECT_EQ(countLogged("Thing type 1 of category 1 has more frames per phase than a 1024x1024 picture holds", mark),
              1);

    // Even when no frame fits, a texture is returned; its frame is merely invalid.
    EXPECT_TRUE(ThingTypeTextures::getTexture(creature(2), 0, FrameGroupIdle));
    EXPECT_FALSE(ThingTypeTextures::findFrame(creature(2), 0, FrameGroupIdle, 0)->rect.isValid());
    // With no trimmed frame to measure, the size comes from the group's 40 tiles: 40 * 32 = 1280,
    // wider than the 1024 pixels of the picture.
    EXPECT_EQ(ThingTypeTextures::getExactSize(creature(2), 0, 0, 0, 0, 0, FrameGroupIdle), 40 * 32) << "untrimmed";
}

} // namespace
