// Layout, alignment and wrapping of bitmap fonts, without GL: the metrics come from a glyph sheet made
// in memory, and an empty texture stands in for the device one.

#include "framework/graphics/BitmapFont.h"
#include "framework/core/const.h"
#include "framework/graphics/CoordsBuffer.h"
#include "framework/graphics/FontManager.h"
#include "framework/graphics/Texture.h"
#include "framework/image/Image.h"
#include "framework/util/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kCell = 8;
constexpr int kHeight = 8;
const Size kSheetSize(16 * kCell, 14 * kCell); // 224 glyphs from 32, 16 to a row

/// A glyph sheet whose byte `glyph` has visible pixels in its first `columns` columns.
Image makeSheet(const std::vector<std::pair<uint8_t, int>>& widths)
{
    Image sheet(kSheetSize);
    for (const auto& [glyph, columns] : widths) {
        const int index = glyph - 32;
        const int left = (index % 16) * kCell, top = (index / 16) * kCell;
        for (int x = 0; x < columns; ++x)
            sheet.getPixels()[(size_t(top + 3) * size_t(kSheetSize.width()) + size_t(left + x)) * 4 + 3] = 255;
    }
    return sheet;
}

/// Every glyph 5 wide, the space 3, a cell of 8 x 8.
BitmapFont makeFixedFont(const Size& spacing = Size(0, 0), int yOffset = 0)
{
    BitmapFont font("fixed");
    font.setupGlyphs(Size(kCell, kCell), kSheetSize, kHeight, 32, yOffset, spacing, 3, 5, nullptr);
    font.setTexture(std::make_shared<Texture>());
    return font;
}

std::vector<Point> positionsOf(const BitmapFont& font, const std::string& text, int align, Size* box = nullptr)
{
    std::vector<Point> positions{{-7, -7}};
    font.calculateGlyphsPositions(text, align, positions, box);
    return positions;
}

} // namespace

TEST(BitmapFontTest, MeasuresAdvancesFromTheGlyphSheet)
{
    const Image sheet = makeSheet({{'a', 4}, {'b', 6}});
    BitmapFont font("measured");
    font.setupGlyphs(Size(kCell, kCell), kSheetSize, kHeight, 32, 0, Size(0, 0), 2, std::nullopt, &sheet);
    EXPECT_EQ(font.getGlyphSize('a'), Size(4, kHeight));
    EXPECT_EQ(font.getGlyphSize('b'), Size(6, kHeight));
    EXPECT_EQ(font.getGlyphSize('c'), Size(kCell, kHeight)) << "an empty cell keeps the full width";
    EXPECT_EQ(font.getGlyphSize(' '), Size(2, kHeight));
    EXPECT_EQ(font.getGlyphSize(160), Size(2, kHeight));
    EXPECT_EQ(font.getGlyphSize('\n'), Size(1, kHeight));
    // 'a' is glyph 65 of the sheet: row 4, column 1.
    EXPECT_EQ(font.getGlyphsTextureCoords()[uint8_t('a')], Rect(kCell, 4 * kCell, 4, kHeight));
}

TEST(BitmapFontTest, BytesBelowTheFirstGlyphStayEmpty)
{
    BitmapFont font("late");
    font.setupGlyphs(Size(kCell, kCell), kSheetSize, kHeight, 48, 0, Size(1, 0), 3, 5, nullptr);
    for (const int glyph : {0, 9, 33, 47}) {
        EXPECT_EQ(font.getGlyphSize(uint8_t(glyph)), Size(0, kHeight)) << glyph;
        EXPECT_FALSE(font.getGlyphsTextureCoords()[glyph].isValid()) << glyph;
    }
    EXPECT_EQ(font.getGlyphSize(' '), Size(3, kHeight));
    EXPECT_EQ(font.getGlyphSize('0'), Size(5, kHeight));
    EXPECT_EQ(font.getGlyphsTextureCoords()[uint8_t('0')], Rect(0, 0, 5, kHeight));
    // A byte the sheet has no picture for takes no room, but still the spacing after it.
    EXPECT_EQ(font.calculateTextRectSize("0!0"), Size(12, kHeight));
    EXPECT_EQ(font.calculateTextRectSize("!"), Size(0, kHeight));
}

// The default font before any font file is loaded has no glyphs at all: text measures as nothing,
// never as less than nothing, and wraps without inventing breaks.
TEST(BitmapFontTest, TheEmptyDefaultFontMeasuresNothing)
{
    g_fonts.clearFonts();
    const BitmapFontPtr font = g_fonts.getDefaultFont();
    ASSERT_EQ(font->getName(), "emptyfont");
    for (const int glyph : {0, 10, 32, int('a'), 160, 255})
        EXPECT_EQ(font->getGlyphSize(uint8_t(glyph)), Size(0, 0)) << glyph;

    for (const std::string& text :
         std::vector<std::string>{"", "a", "Hello world", "two\nlines", std::string(300, 'x')}) {
        SCOPED_TRACE(text);
        Size box;
        const std::vector<Point> positions = positionsOf(*font, text, Fw::AlignCenter, &box);
        EXPECT_EQ(box, Size(0, 0));
        EXPECT_EQ(font->calculateTextRectSize(text), Size(0, 0));
        for (const Point& position : positions)
            EXPECT_EQ(position, Point(0, 0));
        for (const int width : {0, 1, 100})
            EXPECT_EQ(font->wrapText(text, width), text) << width;
    }
    CoordsBuffer coords;
    font->fillTextCoords(coords, "abc", Rect(0, 0, 50, 50));
    EXPECT_EQ(coords.getVertexCount(), 0) << "nothing to draw with";
}

TEST(BitmapFontTest, RefusesGridsThatCannotBeCut)
{
    const auto setup = [](const Size& cell, const Size& texture) {
        BitmapFont font("bad");
        font.setupGlyphs(cell, texture, kHeight, 32, 0, Size(0, 0), 3, std::nullopt, nullptr);
    };
    EXPECT_THROW(setup(Size(0, 8), kSheetSize), stdext::exception);
    EXPECT_THROW(setup(Size(8, 0), kSheetSize), stdext::exception);
    EXPECT_THROW(setup(Size(-8, 8), kSheetSize), stdext::exception);
    EXPECT_THROW(setup(Size(8, 8), Size(7, 64)), stdext::exception);
    EXPECT_NO_THROW(setup(Size(8, 8), Size(8, 8)));

    // Metrics whose sums could overflow a line's width.
    BitmapFont font("huge");
    EXPECT_THROW(font.setupGlyphs(Size(8, 8), kSheetSize, kHeight, 32, 0, Size(0, 0), 3, 2000000000, nullptr),
                 stdext::exception);
    EXPECT_THROW(font.setupGlyphs(Size(8, 8), kSheetSize, kHeight, 32, 0, Size(-5000, 0), 3, 5, nullptr),
                 stdext::exception);
}

TEST(BitmapFontTest, PlacesGlyphsWithSpacingAndLines)
{
    const BitmapFont plain = makeFixedFont();
    EXPECT_EQ(positionsOf(plain, "ab", Fw::AlignTopLeft), (std::vector<Point>{{0, 0}, {5, 0}}));

    // Spacing (1, 2): each glyph adds 1, lines are 2 further apart, the line feed sits at the start of
    // the new line, and the box does not count the spacing after a line's last glyph.
    const BitmapFont spaced = makeFixedFont(Size(1, 2), 3);
    Size box;
    EXPECT_EQ(positionsOf(spaced, "ab\nc", Fw::AlignTopLeft, &box),
              (std::vector<Point>{{0, 3}, {6, 3}, {0, 13}, {0, 13}}));
    EXPECT_EQ(box, Size(11, 3 + 2 * kHeight + 2));
    EXPECT_EQ(spaced.calculateTextRectSize("a\nb"), Size(5, 3 + 2 * kHeight + 2));
    EXPECT_EQ(spaced.calculateTextRectSize(""), Size(0, kHeight));
    EXPECT_EQ(plain.calculateTextRectSize("a b"), Size(13, kHeight));
}

TEST(BitmapFontTest, AlignsEachLineInTheWidest)
{
    const BitmapFont font = makeFixedFont();
    // Lines of 15, 5 and 10 pixels.
    const std::string text = "aaa\nb\ncc";
    const auto lineStarts = [&](int align) {
        const std::vector<Point> positions = positionsOf(font, text, align);
        return std::vector<int>{positions[0].x, positions[4].x, positions[6].x};
    };
    EXPECT_EQ(lineStarts(Fw::AlignLeft), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(lineStarts(Fw::AlignRight), (std::vector<int>{0, 10, 5}));
    EXPECT_EQ(lineStarts(Fw::AlignHorizontalCenter), (std::vector<int>{0, 5, 2}));
    EXPECT_EQ(lineStarts(Fw::AlignCenter), (std::vector<int>{0, 5, 2}));
}

TEST(BitmapFontTest, FillsQuadsAlignedAndCutToTheScreenRect)
{
    const BitmapFont font = makeFixedFont();
    CoordsBuffer coords;
    // Two glyphs, 10 x 8, centred in 20 x 12 at (100, 50): they start at (105, 52).
    font.fillTextCoords(coords, "ab", Rect(100, 50, 20, 12), Fw::AlignCenter);
    ASSERT_EQ(coords.getVertexCount(), 12);
    EXPECT_EQ(coords.getVertexArray()[0], 105.0f);
    EXPECT_EQ(coords.getVertexArray()[1], 52.0f);

    // Right-aligned in 7 pixels: 'a' starts 3 left of the box and loses 3 texels on its left; 'b'
    // is cut to 2 pixels on the right.
    coords.clear();
    font.fillTextCoords(coords, "ab", Rect(0, 0, 7, 8), Fw::AlignRight);
    ASSERT_EQ(coords.getVertexCount(), 12);
    const float* v = coords.getVertexArray();
    const float* t = coords.getTextureCoordArray();
    const Rect a = font.getGlyphsTextureCoords()[uint8_t('a')], b = font.getGlyphsTextureCoords()[uint8_t('b')];
    EXPECT_EQ((std::vector<float>{v[0], v[2]}), (std::vector<float>{0, 2}));
    EXPECT_EQ(t[0], float(a.left() + 3));
    EXPECT_EQ((std::vector<float>{v[12], v[14]}), (std::vector<float>{2, 7}));
    EXPECT_EQ(t[14], float(b.left() + 5));

    // A line feed draws nothing, a space its (blank) cell; an empty screen rectangle takes no glyph.
    coords.clear();
    font.fillTextCoords(coords, "a \nb", Rect(0, 0, 100, 100));
    EXPECT_EQ(coords.getVertexCount(), 18);
    coords.clear();
    font.fillTextCoords(coords, "ab", Rect(0, 0, 0, 0));
    EXPECT_EQ(coords.getVertexCount(), 0);

    // With colours, each glyph takes the entry of its byte.
    coords.clear();
    const std::vector<uint32_t> colors = {0xff0000ffu, 0xffffffffu, 0xff00ff00u};
    font.fillTextCoords(coords, "a b", Rect(0, 0, 100, 100), Fw::AlignTopLeft, &colors);
    ASSERT_EQ(coords.getColorCount(), 18);
    EXPECT_EQ(coords.getColorArray()[0], 0xff0000ffu);
    EXPECT_EQ(coords.getColorArray()[12], 0xff00ff00u);
}

namespace {

struct WrapCase
{
    std::string text;
    int maxWidth;
    std::string wrapped;
    std::vector<int> indexes;
};

void PrintTo(const WrapCase& wrapCase, std::ostream* out)
{
    *out << '"' << wrapCase.text << "\" in " << wrapCase.maxWidth;
}

class BitmapFontWrapTest : public ::testing::TestWithParam<WrapCase>
{};

} // namespace

// Glyphs are 5 wide, the space 3, the hyphen 5.
TEST_P(BitmapFontWrapTest, BreaksAtSpacesAndHyphenatesLongWords)
{
    const BitmapFont font = makeFixedFont();
    const WrapCase& expected = GetParam();
    std::vector<int> indexes = {42};
    EXPECT_EQ(font.wrapText(expected.text, expected.maxWidth, &indexes), expected.wrapped);
    EXPECT_EQ(indexes, expected.indexes);
    EXPECT_EQ(font.wrapText(expected.text, expected.maxWidth), expected.wrapped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BitmapFontWrapTest,
    ::testing::Values(WrapCase{"", 10, "", {}}, WrapCase{"aa bb", 100, "aa bb", {0, 1, 2, 3, 4}},
                      WrapCase{"aa bb cc", 30, "aa bb\ncc", {0, 1, 2, 3, 4, 5, 6, 7}},
                      // Runs of spaces stay inside a line.
                      WrapCase{"a  b", 100, "a  b", {0, 1, 2, 3}},
                      // Exactly the maximum still fits.
                      WrapCase{"aa bb", 23, "aa bb", {0, 1, 2, 3, 4}}, WrapCase{"aa bb", 22, "aa\nbb", {0, 1, 2, 3, 4}},
                      // A 30-pixel word in 15 pixels: hyphenated pieces on lines of their own.
                      WrapCase{"xxxxxx", 15, "xx-\nxx-\nxx", {0, 1, -1, -1, 2, 3, -1, -1, 4, 5}},
                      WrapCase{"a xxxxxx b", 15, "a\nxx-\nxx-\nxx\nb", {0, 1, 2, 3, -1, -1, 4, 5, -1, -1, 6, 7, 8, 9}},
                      // Narrower than one glyph and a hyphen: a hyphen would not make the line fit, so
                      // words break without one, a glyph to a line at the least.
                      WrapCase{"abc", 2, "a\nb\nc", {0, -1, 1, -1, 2}},
                      WrapCase{"ab cd", 9, "a\nb\nc\nd", {0, -1, 1, 2, 3, -1, 4}},
                      WrapCase{"ab\ncd", 0, "a\nb\nc\nd", {0, -1, 1, 2, 3, -1, 4}},
                      WrapCase{"ab", -1, "a\nb", {0, -1, 1}},
                      // A hyphen that ends a line already gets no other, nor a line to itself.
                      WrapCase{"xxx-\nyyyyyy", 20, "xxx-\nyyy-\nyyy", {0, 1, 2, 3, 4, 5, 6, 7, -1, -1, 8, 9, 10}},
                      // Line feeds inside words count as line breaks when measuring.
                      WrapCase{"aaaa\nb cc", 20, "aaaa\nb cc", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
                      WrapCase{"aaaa\nb cc", 19, "aa-\naa\nb cc", {0, 1, -1, -1, 2, 3, 4, 5, 6, 7, 8}},
                      // A word wider than the line that cannot be cut stands alone.
                      WrapCase{"a b", 1, "a\nb", {0, 1, 2}}));

// 'i' 1 wide, the hyphen 7, every other glyph the full cell of 8.
TEST(BitmapFontTest, WrapsWithoutHyphensWhereAHyphenCannotFit)
{
    const Image sheet = makeSheet({{'i', 1}, {'-', 7}});
    BitmapFont font("narrow");
    font.setupGlyphs(Size(kCell, kCell), kSheetSize, kHeight, 32, 0, Size(0, 0), 2, std::nullopt, &sheet);
    std::vector<int> indexes;
    // "i-" is 8 wide: in 4 pixels the i's fill each line without a hyphen.
    EXPECT_EQ(font.wrapText("iiiiii", 4, &indexes), "iiii\nii");
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 3, -1, 4, 5}));
    // In 9 pixels "ii-" fits and is hyphenated; after the 'W' no hyphen fits, so "Wi" breaks bare.
    EXPECT_EQ(font.wrapText("iiWii", 9, &indexes), "ii-\nWi\ni");
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, -1, -1, 2, 3, -1, 4}));
}

// A text edit stores its wrapped text and wraps it again when it shows it, and may be asked to wrap it
// any number of times: wrapping a wrapped text must change nothing, at every width.
TEST(BitmapFontTest, WrappingAWrappedTextChangesNothing)
{
    const Image sheet = makeSheet({{'i', 1}, {'-', 3}, {'a', 4}});
    BitmapFont measured("measured");
    measured.setupGlyphs(Size(kCell, kCell), kSheetSize, kHeight, 32, 0, Size(1, 0), 2, std::nullopt, &sheet);
    const BitmapFont fixed = makeFixedFont();

    const std::vector<std::string> texts = {"abc",
                                            "ab cd",
                                            "iiWiiWWii a",
                                            "a  b   c",
                                            "xxxxxxxxxxxx yy z",
                                            "line one\nline two is longer\n\nend ",
                                            "x-y--z- -",
                                            "i-\nWW ii-\ni"};
    for (const BitmapFont* font : {&fixed, static_cast<const BitmapFont*>(&measured)})
        for (const std::string& text : texts)
            for (const int width : {-3, 0, 1, 4, 5, 8, 9, 10, 12, 15, 17, 30, 100}) {
                SCOPED_TRACE(font->getName() + " \"" + text + "\" in " + std::to_string(width));
                std::vector<int> indexes;
                const std::string wrapped = font->wrapText(text, width, &indexes);
                EXPECT_EQ(font->wrapText(wrapped, width), wrapped);
                EXPECT_LE(wrapped.size(), 3 * text.size());

                // Every source byte is there once and in order, a space perhaps turned into a line feed.
                ASSERT_EQ(indexes.size(), wrapped.size());
                int next = 0;
                for (size_t i = 0; i < wrapped.size(); ++i) {
                    if (indexes[i] < 0)
                        continue;
                    ASSERT_EQ(indexes[i], next++);
                    const char source = text[size_t(indexes[i])];
                    EXPECT_TRUE(wrapped[i] == source || (source == ' ' && wrapped[i] == '\n')) << i;
                }
                EXPECT_EQ(next, int(text.size()));
            }
}
