/*
 * Exports things as PNG files and checks the result pixel by pixel after reading it back. A test
 * describes things in a DatWriter and their pictures in a SprWriter, passes both to load, and then
 * calls exportImage or exportOutfitSheet. Both return a count, and the third argument of
 * exportImage picks the kind of picture. The fixture starts the resources, the write directory and
 * the things before each test and takes them down afterwards, since all of these are globals
 * shared between tests.
 */
#include "client/draw/PictureExports.h"
#include "client/world/Outfit.h"

#include "framework/core/Logger.h"
#include "framework/image/Image.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"
#include "framework/util/exception.h"
#include "support/LoadedThings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace {

using Rgb = SprWriter::Rgb;
using Pixel = std::array<uint8_t, 4>;

// The background of an outfit sheet, seen wherever neither a look nor a digit is drawn.
constexpr Pixel kSheetGrey = {64, 64, 64, 255};
constexpr Pixel kWhite = {255, 255, 255, 255};

// Both corners are inclusive, so the defaults 0 to 31 fill the whole 32 x 32 tile.
std::vector<uint8_t> solid(const Rgb& color, int x1 = 0, int y1 = 0, int x2 = 31, int y2 = 31)
{
    return spritePicture({{x1, y1, x2, y2, color}});
}

/// The colour of sprite id n of the fixture: every sprite a colour of its own.
Rgb colorOf(int n)
{
    // Sprite 3 gives {60, 195, 103}. Up to n = 12 the products fit a byte; from 13 on, 20 * n
    // wraps around.
    return {uint8_t(20 * n), uint8_t(255 - 20 * n), uint8_t(100 + n)};
}

Pixel opaque(const Rgb& rgb)
{
    return {rgb[0], rgb[1], rgb[2], 255};
}

// Pixels lie row by row, four bytes each: in a sheet 128 wide, (16, 48) starts at byte (48 * 128 +
// 16) * 4 = 24640. Nothing checks the range, so x and y must lie inside the image.
Pixel at(const Image& image, int x, int y)
{
    const uint8_t* p = image.getPixels().data() + (size_t(y) * image.getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

/// The write directory in a temporary folder, also searched, so that what is exported is read back
/// through the PNG decoder.
class PictureExportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_resources.init(g_platform.getProgramFile(), "velmora");
        // A subfolder, so that a path climbing out through ".." would land in the temporary folder
        // itself, where the test of refused paths looks for it.
        m_write = m_temp.path() / "write";
        std::filesystem::create_directories(m_write);
        ASSERT_TRUE(g_resources.setWriteDir(m_write.string()));
        ASSERT_TRUE(g_resources.addSearchPath(m_write.string()));
        g_things.init();
        // Taken last, so that logged() skips whatever the set-up itself has logged.
        m_logMark = g_logger.loggedCount();
    }

    // Undoes SetUp from the end: the things go first, the resources they were read through last.
    void TearDown() override
    {
        g_things.terminate();
        g_sprites.unload();
        g_resources.terminate();
    }

    // ASSERT_TRUE leaves a function by a plain return, which is why this one returns void. A
    // failed load fails the test but ends only this helper, not the test body.
    void load(const DatWriter& dat, const SprWriter& spr) { ASSERT_TRUE(loadThings(dat, spr)); }

    /// Sprites 1 to `count`, each of its own colour over the whole tile.
    static SprWriter coloredSprites(int count)
    {
        // Sprite ids follow the order of the picture calls, starting at 1.
        SprWriter spr;
        for (int n = 1; n <= count; ++n)
            spr.picture(solid(colorOf(n)));
        return spr;
    }

    // A function that returns a value cannot use ASSERT_TRUE, so a file that fails to load is
    // recorded here and comes back as null. Callers check the pointer before they read pixels.
    static ImagePtr readBack(const std::string& file)
    {
        ImagePtr image = Image::loadPNG("/" + file);
        EXPECT_TRUE(image) << file;
        return image;
    }

    bool logged(const std::string& text) const
    {
        for (const auto& message : g_logger.historySince(m_logMark))
            if (message.line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // Ids count from 1 in the order in which a test adds its creatures.
    static const ThingType& creature(uint16_t id) { return *g_things.getThingType(id, ThingCategoryCreature); }

    TempDir m_temp;
    std::filesystem::path m_write;
    uint64_t m_logMark = 0;
};

TEST_F(PictureExportsTest, ASheetOfEverySpritePlacesLayersAndPatternsInColumnsAndPhasesInRows)
{
    // Two layers, two pattern columns, two phases of one tile: sprite n + 1 at index n.
    DatWriter dat;
    dat.creature().group({.layers = 2,
                          .patternX = 2,
                          .phases = 2,
                          .durations = {{100, 100}, {100, 100}},
                          .sprites = {1, 2, 3, 4, 5, 6, 7, 8}});
    load(dat, coloredSprites(8));

    // Kind 0 writes one sheet under the given name. The four numbers at the end are the outfit's
    // colour indexes, which play no part here.
    EXPECT_EQ(exportImage(creature(1), "sheet.png", 0, 0, 0, 0, 0), 1);
    const ImagePtr sheet = readBack("sheet.png");
    ASSERT_TRUE(sheet);
    // Two layers of two pattern columns make 4 tiles across, two phases make 2 tiles down.
    EXPECT_EQ(sheet->getSize(), Size(128, 64));
    for (int phase = 0; phase < 2; ++phase)
        for (int x = 0; x < 2; ++x)
            for (int layer = 0; layer < 2; ++layer) {
                // The layer runs fastest, then the pattern column, then the phase: phase 1, x 1,
                // layer 0 is index (2 + 1) * 2 = 6, thus sprite 7, expected around (48, 48).
                const int index = (phase * 2 + x) * 2 + layer;
                EXPECT_EQ(at(*sheet, (2 * layer + x) * 32 + 16, phase * 32 + 16), opaque(colorOf(index + 1)))
                    << "phase " << phase << " x " << x << " layer " << layer;
            }
}

TEST_F(PictureExportsTest, FramesAreWrittenOneFileEachWithTemplatesForTheMaskLayer)
{
    DatWriter dat;
    dat.creature().group({.layers = 2, .phases = 2, .durations = {{100, 100}, {100, 100}}, .sprites = {1, 2, 3, 4}});
    load(dat, coloredSprites(4));

    // Kind 1 writes every phase, 2 phases with a frame and a template each; kind 2 stops after the
    // first phase.
    EXPECT_EQ(exportImage(creature(1), "", 1, 0, 0, 0, 0), 4);
    EXPECT_EQ(exportImage(creature(1), "", 2, 0, 0, 0, 0), 2);
    // The first number of a file name is the phase, counted from 1. A template holds the mask
    // sprite in its own colours, untinted.
    const struct
    {
        const char* file;
        int sprite;
    } files[] = {
        {"outfits_animated/1/1_1_1_1.png", 1}, {"outfits_animated/1/1_1_1_1_template.png", 2},
        {"outfits_animated/1/2_1_1_1.png", 3}, {"outfits_animated/1/2_1_1_1_template.png", 4},
        {"outfits_idle/1/1_1_1_1.png", 1},     {"outfits_idle/1/1_1_1_1_template.png", 2},
    };
    for (const auto& f : files) {
        const ImagePtr image = readBack(f.file);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getSize(), Size(32, 32)) << f.file;
        EXPECT_EQ(at(*image, 5, 5), opaque(colorOf(f.sprite))) << f.file;
    }
    EXPECT_FALSE(std::filesystem::exists(m_write / "outfits_idle/1/2_1_1_1.png"));
}

TEST_F(PictureExportsTest, AnItemPictureHasAllItsLayersOverEachOther)
{
    DatWriter dat;
    // The ids list tile by tile, then layer by layer: 1 and 2 are the tiles of layer 0, 3 lies
    // over tile 0, and 0 leaves tile 1 of layer 1 empty.
    dat.item().group({.width = 2, .realSize = 64, .layers = 2, .sprites = {1, 2, 3, 0}});
    dat.item().group({});
    SprWriter spr = coloredSprites(2);
    spr.picture(solid({250, 0, 0}, 4, 4, 7, 7));
    load(dat, spr);

    const ThingType& type = *g_things.getThingType(100, ThingCategoryItem);
    // Kind 3 adds the items folder and the extension to the bare name.
    EXPECT_EQ(exportImage(type, "stone", 3, 0, 0, 0, 0), 1);
    const ImagePtr image = readBack("items/stone.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getSize(), Size(64, 32));
    EXPECT_EQ(at(*image, 40, 10), opaque(colorOf(1))) << "tile 0 on the right";
    EXPECT_EQ(at(*image, 10, 10), opaque(colorOf(2)));
    // Tile 0 starts at x 32, so the patch from (4, 4) of sprite 3 begins at (36, 4).
    EXPECT_EQ(at(*image, 36, 4), (Pixel{250, 0, 0, 255})) << "layer 1 over layer 0";

    EXPECT_EQ(exportImage(type, "other.png", 5, 0, 0, 0, 0), 0) << "an unknown kind writes nothing";
    // Id 0 yields the null type, which exports nothing whatever the kind.
    EXPECT_EQ(exportImage(*g_things.getThingType(0, ThingCategoryItem), "null.png", 0, 0, 0, 0, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(m_write / "other.png"));
    EXPECT_FALSE(std::filesystem::exists(m_write / "null.png"));
}

TEST_F(PictureExportsTest, ALookIsTintedWithTheOutfitColoursOfItsIndexes)
{
    // Three pattern columns and an addon row: the look faces south (column 2) with its addon.
    DatWriter dat;
    // Layer and mask alternate along the columns of each row. Only column 2 uses sprites 3 to 6,
    // so a look taken from another column would show other colours.
    dat.creature().group({.layers = 2, .patternX = 3, .patternY = 2, .sprites = {1, 2, 1, 2, 3, 4, 1, 2, 1, 2, 5, 6}});
    SprWriter spr;
    spr.picture(solid({255, 255, 255}));                // 1: any other column
    spr.picture(solid({255, 255, 0}));                  // 2: all head
    spr.picture(solid({200, 200, 200}));                // 3: column 2, the outfit
    spr.picture(solid({255, 0, 0}, 0, 0, 31, 15));      // 4: its mask, body on top
    spr.picture(solid({100, 100, 100}, 0, 30, 31, 31)); // 5: its addon at the bottom
    spr.picture(solid({0, 0, 255}, 0, 30, 31, 31));     // 6: the addon's feet
    load(dat, spr);

    // Body index 94 is pure red, feet index 0 white; a negative index counts as 0.
    EXPECT_EQ(exportImage(creature(1), "look.png", 4, 0, 94, 7, -5), 1);
    const ImagePtr look = readBack("look.png");
    ASSERT_TRUE(look);
    // The tint multiplies: grey 200 times pure red leaves {200, 0, 0}.
    EXPECT_EQ(at(*look, 10, 5), (Pixel{200, 0, 0, 255}));
    EXPECT_EQ(at(*look, 10, 20), (Pixel{200, 200, 200, 255})) << "no mask there";
    EXPECT_EQ(at(*look, 10, 31), (Pixel{100, 100, 100, 255})) << "the addon, feet white";

    // The same look without the detour through a file has to match byte for byte.
    const ImagePtr direct = getOutfitImage(creature(1), 0, 94, 7, -5);
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->getPixels(), look->getPixels());
    EXPECT_EQ(getOutfitImage(*g_things.getThingType(0, ThingCategoryCreature), 0, 0, 0, 0), nullptr);
}

TEST_F(PictureExportsTest, PathsOutsideTheWriteDirectoryAreRefused)
{
    DatWriter dat;
    dat.creature().group({});
    load(dat, coloredSprites(1));

    EXPECT_THROW(exportImage(creature(1), "../escaped.png", 0, 0, 0, 0, 0), stdext::exception);
    EXPECT_THROW(exportImage(creature(1), "../escaped", 3, 0, 0, 0, 0), stdext::exception);
    // Unlike exportImage, the sheet export lets no exception out: it logs the failure and returns
    // 0.
    EXPECT_EQ(exportOutfitSheet("../escaped", "", 0, 0, 0, 0), 0);
    EXPECT_TRUE(logged("Failed to export outfit sheet:"));
    EXPECT_FALSE(std::filesystem::exists(m_temp.path() / "escaped.png"));
    EXPECT_FALSE(std::filesystem::exists(m_temp.path() / "escaped"));
}

TEST_F(PictureExportsTest, AnOutfitSheetShowsTheChosenLooksInIdOrderWithTheirNumbers)
{
    DatWriter dat;
    for (int id = 1; id <= 6; ++id)
        dat.creature().group({.sprites = {uint32_t(id)}});
    load(dat, coloredSprites(6));

    // The piece that is not a number is reported on stderr, not through the logger, so stderr is
    // captured around the call.
    testing::internal::CaptureStderr();
    // Of the six pieces, x is no number, the second 3 is a repeat, and 0 and 9 name no creature.
    // That leaves 3 and 5, and the result counts looks, not files.
    EXPECT_EQ(exportOutfitSheet("", "5, 3,x,3,0,9", 0, 0, 0, 0), 2);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("CAST ERROR: "), 0u) << errors;
    EXPECT_EQ(errors.find("CAST ERROR: ", 1), std::string::npos) << "one failed piece";

    const ImagePtr sheet = readBack("outfit_sheets/outfit_sheet_1.png");
    ASSERT_TRUE(sheet);
    // A row has eight cells of 72 pixels, a 64 pixel box and its gap, plus a closing gap: 8 * 72 +
    // 8 = 584. The width stays the same with only two looks.
    EXPECT_EQ(sheet->getSize(), Size(584, 96));
    // Each 32 x 32 look doubles into its 64 x 64 box: look 3 in the first cell, look 5 in the second.
    EXPECT_EQ(at(*sheet, 8, 8), opaque(colorOf(3)));
    EXPECT_EQ(at(*sheet, 71, 71), opaque(colorOf(3)));
    EXPECT_EQ(at(*sheet, 72 + 8 + 30, 8 + 30), opaque(colorOf(5)));
    EXPECT_EQ(at(*sheet, 7, 7), kSheetGrey);
    EXPECT_EQ(at(*sheet, 2 * 72 + 8 + 30, 8 + 30), kSheetGrey) << "two looks only";

    // "3" under the first box: rows 7, 1, 7, 1, 7 of 2 x 2 blocks, from x = 8 + (65 - 7) / 2.
    const int left = 8 + 29, top = 8 + 66;
    // Each row value is three bits wide: 7 fills all three columns, 1 only the right one. So the
    // left edge is white on even rows, the right edge on all five.
    for (int row = 0; row < 5; ++row) {
        const bool full = row % 2 == 0;
        EXPECT_EQ(at(*sheet, left, top + 2 * row), full ? kWhite : kSheetGrey) << "row " << row;
        EXPECT_EQ(at(*sheet, left + 5, top + 2 * row + 1), kWhite) << "row " << row;
    }
    EXPECT_EQ(at(*sheet, left + 6, top), kSheetGrey);

    EXPECT_EQ(exportOutfitSheet("mine", "4", 0, 0, 0, 0), 1);
    // The given folder goes in front of outfit_sheets.
    EXPECT_TRUE(std::filesystem::exists(m_write / "mine/outfit_sheets/outfit_sheet_1.png"));
    EXPECT_EQ(exportOutfitSheet("", "x, 0, 70000", 0, 0, 0, 0), 0) << "nothing chosen, nothing written";
}

TEST_F(PictureExportsTest, LooksAreFittedIntoTheirBoxAndSheetsHold368)
{
    // 369 looks of one tile and one look two tiles wide.
    DatWriter dat;
    for (int id = 1; id <= 369; ++id)
        dat.creature().group({.sprites = {1}});
    dat.creature().group({.width = 2, .realSize = 64, .sprites = {2, 1}});
    SprWriter spr = coloredSprites(2);
    load(dat, spr);

    // An empty list chooses every creature.
    EXPECT_EQ(exportOutfitSheet("", "", 0, 0, 0, 0), 370);
    const ImagePtr first = readBack("outfit_sheets/outfit_sheet_1.png");
    const ImagePtr second = readBack("outfit_sheets/outfit_sheet_2.png");
    ASSERT_TRUE(first && second);
    // 368 looks are 46 rows of eight, each row 88 pixels high. The 2 left over take one row of the
    // second sheet.
    EXPECT_EQ(first->getSize(), Size(584, 46 * 88 + 8));
    EXPECT_EQ(second->getSize(), Size(584, 96));

    // The wide look (370) is the second of sheet 2: 64 x 32, scaled by 1, centred 16 pixels down.
    const Point box(72 + 8, 8);
    EXPECT_EQ(at(*second, box.x + 40, box.y + 16), opaque(colorOf(2))) << "tile 0 on the right";
    EXPECT_EQ(at(*second, box.x + 10, box.y + 16), opaque(colorOf(1)));
    // At 32 pixels high the look covers rows 16 to 47 of its box, so 15 and 48 are the first grey
    // rows on either side.
    EXPECT_EQ(at(*second, box.x + 10, box.y + 47), opaque(colorOf(1)));
    EXPECT_EQ(at(*second, box.x + 10, box.y + 15), kSheetGrey);
    EXPECT_EQ(at(*second, box.x + 10, box.y + 48), kSheetGrey);
}

} // namespace
