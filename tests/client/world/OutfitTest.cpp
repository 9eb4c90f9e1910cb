/*
 * Checks the outfit palette lookup by itself, then an Outfit that stores palette indexes: its
 * setters keep the number as given, its colour getters look that number up, and resetClothes()
 * zeroes the body and the mount but leaves the id.
 */
#include "client/world/Outfit.h"

#include <gtest/gtest.h>

namespace {

struct PaletteCase
{
    int index;
    int r, g, b;
};

} // namespace

TEST(OutfitTest, PaletteHasAGreyColumnAndHueRows)
{
    // The palette runs in rows of 19. Index 114 is 6 * 19, so row 6, column 0, while 133 is 7 *
    // 19, the first index after seven rows. Fractions are cut, not rounded: 6/7 of 255 is 218.57
    // and gives 218.
    const PaletteCase cases[] = {
        {0, 255, 255, 255},       // white
        {114, 36, 36, 36},        // the darkest grey, 1/7
        {80, 169, 255, 0},        // row 4, column 4: the single-precision rounding gives 169, not 170
        {19 + 0, 218, 218, 218},  // row 1 grey: 1 - 1/7
        {4 * 19 + 1, 255, 85, 0}, // full saturation, first hue
        {133, 255, 255, 255},     // past the table: index 0
        {-1, 255, 255, 255},
    };
    for (const PaletteCase& c : cases) {
        const Color color = getOutfitColor(c.index);
        EXPECT_EQ(color.rByte(), c.r) << c.index;
        EXPECT_EQ(color.gByte(), c.g) << c.index;
        EXPECT_EQ(color.bByte(), c.b) << c.index;
        EXPECT_EQ(color.aByte(), 255) << c.index;
    }
}

TEST(OutfitTest, DefaultsAndColourIndexesKeepTheirColours)
{
    Outfit outfit;
    EXPECT_EQ(outfit.getCategory(), ThingCategoryCreature);
    EXPECT_EQ(outfit.getId(), 128);
    EXPECT_EQ(outfit.getHeadColor(), Color::white);

    outfit.setBody(80);
    outfit.setMountFeet(200);
    outfit.setMount(5);
    EXPECT_EQ(outfit.getBody(), 80);
    EXPECT_EQ(outfit.getBodyColor(), getOutfitColor(80));
    EXPECT_EQ(outfit.getMountFeet(), 200); // kept as given, drawn as index 0
    EXPECT_EQ(outfit.getMountFeetColor(), Color::white);

    outfit.resetClothes();
    EXPECT_EQ(outfit.getBody(), 0);
    EXPECT_EQ(outfit.getBodyColor(), Color::white);
    EXPECT_EQ(outfit.getMount(), 0);
    EXPECT_EQ(outfit.getId(), 128);
}
