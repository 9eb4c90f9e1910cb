#include "SampleData.h"

#include "client/world/SpriteManager.h"
#include "client/world/ThingTypeManager.h"

#include "framework/core/Logger.h"
#include "framework/graphics/BitmapFont.h"
#include "framework/graphics/FontManager.h"
#include "framework/graphics/GlFixture.h"
#include "framework/image/Image.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

/// A pixel's four bytes.
std::array<uint8_t, 4> pixelAt(const Image& image, int x, int y)
{
    const uint8_t* at = &image.getPixels()[std::size_t(y * image.getWidth() + x) * 4];
    return {at[0], at[1], at[2], at[3]};
}

/// The sample's data as the sample tool writes it, in a folder the resource manager searches, with the
/// data pack mounted as the client mounts it at start-up.
class SampleDataTest : public GlFixture
{
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.setWriteDir(m_temp.path().string()));
        g_things.init();
        writeSampleThings(m_temp.path());
        writeSampleDataPack(m_temp.path());
        ASSERT_NE(g_resources.loadPack("Velmora.bin", "data", false, false), 0);
        ASSERT_TRUE(g_resources.addSearchPath((m_temp.path() / "data").string(), true));
    }

    void TearDown() override
    {
        g_fonts.clearFonts();
        g_sprites.unload();
        g_things.terminate();
        GlFixture::TearDown();
        g_resources.terminate();
    }

    TempDir m_temp;
};

} // namespace

TEST_F(SampleDataTest, TheThingTypesAndEverySpriteTheyNameLoad)
{
    ASSERT_TRUE(g_things.loadDat("/Velmora"));
    ASSERT_TRUE(g_sprites.loadSpr("/Velmora"));

    const auto item = [](uint16_t id) { return g_things.getThingType(id, ThingCategoryItem); };
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 113u); // 100 to 112
    EXPECT_TRUE(item(100)->isGround());
    EXPECT_TRUE(item(102)->isGround() && item(102)->isNotWalkable());
    EXPECT_TRUE(item(104)->isGroundBorder());
    EXPECT_TRUE(item(108)->isNotWalkable() && item(108)->isNotPathable());
    EXPECT_TRUE(item(109)->isContainer());
    EXPECT_TRUE(item(110)->isStackable() && item(110)->isPickupable());
    EXPECT_EQ(item(111)->getLight().intensity, 5);
    EXPECT_EQ(item(111)->getLight().color, 206);
    EXPECT_TRUE(item(112)->isStackable());

    for (uint16_t look : {1, 2}) {
        const ThingTypePtr& creature = g_things.getThingType(look, ThingCategoryCreature);
        EXPECT_EQ(creature->getLayers(), 2) << "a colour mask";
        EXPECT_EQ(creature->getNumPatternX(), 4) << "four directions";
        EXPECT_EQ(creature->getAnimationPhases(FrameGroupMoving), 3);
    }
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryEffect)->getAnimationPhases(), 3);
    EXPECT_FALSE(g_things.getThingType(1, ThingCategoryMissile)->isNull());

    // Every sprite a thing type names is in the sprite file and has pixels.
    for (ThingCategory category : {ThingCategoryItem, ThingCategoryCreature, ThingCategoryEffect, ThingCategoryMissile})
        for (const ThingTypePtr& type : g_things.getThingTypes(category))
            for (uint32_t sprite : type->getSprites()) {
                ASSERT_LE(sprite, uint32_t(g_sprites.getSpritesCount())) << type->getId();
                EXPECT_TRUE(g_sprites.getSpriteImage(sprite)) << "sprite " << sprite;
            }
}

TEST_F(SampleDataTest, ThePicturesAreNineSlicesWithTheirStatedBorders)
{
    struct Case
    {
        const char* name;
        int size, top, left;
    } const cases[] = {
        {"frame", 16, 4, 4},    {"window", 32, 16, 4}, {"button", 16, 4, 4},     {"button-down", 16, 4, 4},
        {"textedit", 12, 3, 3}, {"panel", 12, 3, 3},   {"panel-dark", 12, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImagePtr image = Image::loadPNG(std::string("/ui/") + c.name + ".png");
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getSize(), Size(c.size, c.size));
        // The centre's colour starts exactly at the border, on the left and at the top.
        const int mid = c.size / 2;
        ASSERT_EQ(image->getBpp(), 4);
        const auto centre = pixelAt(*image, mid, mid);
        EXPECT_EQ(pixelAt(*image, c.left, mid), centre);
        EXPECT_NE(pixelAt(*image, c.left - 1, mid), centre);
        EXPECT_EQ(pixelAt(*image, mid, c.top), centre);
        EXPECT_NE(pixelAt(*image, mid, c.top - 1), centre);
    }
    EXPECT_TRUE(Image::loadPNG("/ui/icon.png"));
}

TEST_F(SampleDataTest, TheFontHasGlyphsOfTheirOwnWidths)
{
    ASSERT_TRUE(g_fonts.importFont("/ui/sample"));
    const BitmapFontPtr font = g_fonts.getFont("sample");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getName(), "sample");
    // Drawn letters, not blocks: a wide letter, a narrow one, and a space of its own width.
    EXPECT_EQ(font->getGlyphSize('M').width(), 5);
    EXPECT_LT(font->getGlyphSize('i').width(), font->getGlyphSize('M').width());
    EXPECT_GT(font->getGlyphSize('i').width(), 0);
    EXPECT_EQ(font->getGlyphSize(' ').width(), 4);
}

// The map's font reads on any ground: every pixel of a glyph is ringed by opaque pixels, the outline's
// black where it is not the glyph's white; and it carries the name the game's things look up.
TEST_F(SampleDataTest, TheMapFontRingsEveryGlyphInBlack)
{
    ASSERT_TRUE(g_fonts.importFont("/ui/map-text"));
    ASSERT_TRUE(g_fonts.fontExists("verdana-11px-rounded"));
    const BitmapFontPtr font = g_fonts.getFont("verdana-11px-rounded");
    EXPECT_EQ(font->getGlyphHeight(), 9);
    EXPECT_EQ(font->getGlyphSize('M').width(), 7) << "five columns and the outline on both sides";

    const ImagePtr sheet = Image::loadPNG("/ui/map-glyphs.png");
    ASSERT_TRUE(sheet);
    const std::array<uint8_t, 4> white{255, 255, 255, 255}, black{0, 0, 0, 255};
    int glyphPixels = 0;
    for (int y = 0; y < sheet->getHeight(); ++y)
        for (int x = 0; x < sheet->getWidth(); ++x) {
            const auto pixel = pixelAt(*sheet, x, y);
            ASSERT_TRUE(pixel == white || pixel == black || pixel[3] == 0) << x << ", " << y;
            if (pixel != white)
                continue;
            ++glyphPixels;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    ASSERT_EQ(pixelAt(*sheet, x + dx, y + dy)[3], 255) << x + dx << ", " << y + dy;
        }
    EXPECT_GT(glyphPixels, 1000);
}
