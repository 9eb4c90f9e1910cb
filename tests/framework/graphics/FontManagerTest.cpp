/*
 * Follows a font from its description file to pixels: the fixture writes a glyph sheet and
 * descriptions to a temporary folder, FontManager imports them, and the text is drawn and read
 * back. The tests also cover which font is the default, how bad descriptions are refused, and how
 * CachedText measures, wraps and redraws. The font manager, resources and painter are globals
 * shared by all tests, so the fixture resets the fonts before and after each one.
 */
#include "framework/graphics/FontManager.h"
#include "framework/core/const.h"
#include "framework/graphics/Batcher.h"
#include "framework/graphics/CachedText.h"
#include "framework/graphics/GlFixture.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"
#include "framework/text/TextMarkup.h"
#include "support/Files.h"
#include "support/FontWriter.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

namespace {

constexpr OffscreenGl::Pixel kWhite = {255, 255, 255, 255};
constexpr OffscreenGl::Pixel kRed = {255, 0, 0, 255};
constexpr OffscreenGl::Pixel kBlack = {0, 0, 0, 255};

} // namespace

/// A started graphics device and a resource search path holding "/fonts/sheet.png" (8 x 8 cells,
/// glyphs 6 wide, 'i' 2 wide) and the descriptions the tests write.
class FontManagerTest : public GlFixture
{
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        g_resources.init(g_platform.getProgramFile(), "velmora");
        // The temporary folder becomes a root of the search path, so its "fonts/sheet.png" is
        // found as "/fonts/sheet.png".
        ASSERT_TRUE(g_resources.addSearchPath(m_temp.path().string()));
        const std::vector<uint8_t> sheet = FontWriter::glyphSheetPng();
        writeFile(m_temp.path() / "fonts" / "sheet.png", std::string(sheet.begin(), sheet.end()));
        // Clearing leaves the glyphless "emptyfont" as the default, which the tests rely on as
        // their starting state.
        g_fonts.clearFonts();
        g_painter->clear(Color::black);
    }
    void TearDown() override
    {
        // Fonts hold textures, so they are dropped before the base class tears down the graphics
        // side.
        g_fonts.clearFonts();
        GlFixture::TearDown();
        g_resources.terminate();
    }

    // The file name and the font name are independent, which lets two files describe the same
    // font. The extra lines are added to the description, and the picture is the shared sheet.
    void writeFont(const std::string& file, const std::string& name, const std::vector<std::string>& extra = {},
                   int cell = 8)
    {
        writeFile(m_temp.path() / "fonts" / file, FontWriter::description(name, "sheet", cell, extra));
    }

    /// Draws marked-up text at the top-left corner, span colours over white.
    static void drawMarkup(const BitmapFont& font, const std::string& markup)
    {
        // Parsing separates the visible text from its tags; the spans refer to the text without
        // them.
        const ParsedTextMarkup parsed = parseTextMarkup(markup);
        std::vector<uint32_t> colors;
        // This fills one colour per byte of the text, which is how fillTextCoords looks them up.
        // Bytes outside a span get white.
        TextMarkup::applySpanColors(parsed.spans, int(parsed.text.size()), nullptr, Color::white, colors);
        CoordsBuffer coords;
        font.fillTextCoords(coords, parsed.text, Rect(0, 0, 200, 20), Fw::AlignTopLeft, &colors);
        g_painter->setColor(Color::white);
        g_painter->drawTextureCoords(coords, font.getTexture());
    }

    TempDir m_temp;
};

TEST_F(FontManagerTest, ImportsAFontAndDrawsMarkedUpText)
{
    writeFont("test.qvfont", "test-8px", {"space-width: 4"});
    // The path has no extension here; the import finds "test.qvfont" by itself.
    ASSERT_TRUE(g_fonts.importFont("/fonts/test"));
    ASSERT_TRUE(g_fonts.fontExists("test-8px"));
    const BitmapFontPtr font = g_fonts.getFont("test-8px");
    EXPECT_EQ(g_fonts.getDefaultFont()->getName(), "emptyfont") << "the empty font is a default already";
    EXPECT_EQ(font->getGlyphSize('H'), Size(6, 8)) << "measured from the sheet";
    EXPECT_EQ(font->getGlyphSize('i'), Size(2, 8));
    EXPECT_EQ(font->getGlyphSize(' '), Size(4, 8));

    // "Hi red": H at 0, i at 6, the space at 8, r e d at 12, 18, 24.
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "batched" : "direct");
        g_painter->clear(Color::black);
        if (batched)
            g_batcher.enable();
        drawMarkup(*font, "Hi {#ff0000:red}");
        if (batched) {
            // Vertices still waiting in the batcher show that the text was queued. Disabling it
            // has to draw them, or the pixel checks below would find only black.
            EXPECT_GT(g_batcher.getVertexCount(), 0);
            g_batcher.disable();
        }
        gl().finish();
        // The samples lie inside the glyphs: H covers columns 0 to 5, i 6 and 7, the space 8 to
        // 11, and the red word 12 to 29, so column 31 is past the end.
        EXPECT_TRUE(near(pixel(3, 4), kWhite));
        EXPECT_TRUE(near(pixel(7, 4), kWhite));
        EXPECT_TRUE(near(pixel(10, 4), kBlack)) << "the space";
        EXPECT_TRUE(near(pixel(14, 4), kRed));
        EXPECT_TRUE(near(pixel(27, 4), kRed));
        EXPECT_TRUE(near(pixel(31, 4), kBlack));
    }
}

TEST_F(FontManagerTest, TheDefaultFontFollowsTheFirstImportAndTheDefaultKey)
{
    const BitmapFontPtr empty = g_fonts.getDefaultFont();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getName(), "emptyfont");
    writeFont("a.qvfont", "a");
    writeFont("b.qvfont", "b", {"fixed-glyph-width: 3"});
    // Two files describe a font named "b". The first has a fixed width of 3 and the second
    // measures the sheet, so the width of 'H' tells which one is loaded.
    writeFont("b2.qvfont", "b", {"default: true"});
    ASSERT_TRUE(g_fonts.importFont("/fonts/a.qvfont"));
    ASSERT_TRUE(g_fonts.importFont("/fonts/b"));
    EXPECT_EQ(g_fonts.getFont("b")->getGlyphSize('H'), Size(3, 8));
    EXPECT_EQ(g_fonts.getDefaultFont()->getName(), "emptyfont") << "a default exists already";

    ASSERT_TRUE(g_fonts.importFont("/fonts/b2"));
    ASSERT_EQ(g_fonts.getFonts().size(), 2u) << "the same name replaces the first";
    EXPECT_EQ(g_fonts.getFonts()[1]->getGlyphSize('H'), Size(6, 8));
    EXPECT_EQ(g_fonts.getDefaultFont(), g_fonts.getFonts()[1]);

    g_fonts.setDefaultFont("a");
    EXPECT_EQ(g_fonts.getDefaultFont()->getName(), "a");
    // An unknown name is logged and leaves the current default in place.
    g_fonts.setDefaultFont("nope");
    EXPECT_TRUE(logged("font 'nope' not found"));
    EXPECT_EQ(g_fonts.getDefaultFont()->getName(), "a");

    // Unlike clearFonts, terminate leaves not even the empty font, so the next import finds no
    // default and becomes it.
    g_fonts.terminate();
    EXPECT_EQ(g_fonts.getDefaultFont(), nullptr);
    EXPECT_TRUE(g_fonts.importFont("/fonts/a"));
    EXPECT_EQ(g_fonts.getDefaultFont()->getName(), "a") << "without any default the import takes the place";
}

TEST_F(FontManagerTest, BadDescriptionsAreRefusedWithOneError)
{
    // This valid font shares its name with the "zero" case below, so that the failed import has
    // something to remove.
    writeFont("keep.qvfont", "same");
    ASSERT_TRUE(g_fonts.importFont("/fonts/keep"));

    struct Bad
    {
        std::string file;
        std::string text;
        std::string reason;
    };
    const std::vector<Bad> cases = {
        {"zero", FontWriter::description("same", "sheet", 0), "the glyph size must be positive"},
        {"negative", "Font\n  name: x\n  texture: sheet\n  height: 8\n  glyph-size: -8 8\n",
         "the glyph size must be positive"},
        {"wide", "Font\n  name: x\n  texture: sheet\n  height: 8\n  glyph-size: 200 8\n", "narrower than one glyph"},
        {"noheight", "Font\n  name: x\n  texture: sheet\n  glyph-size: 8 8\n",
         "child node with tag 'height' not found"},
        {"notanumber", "Font\n  name: x\n  texture: sheet\n  height: tall\n  glyph-size: 8 8\n", "failed to cast"},
        {"nosheet", "Font\n  name: x\n  texture: missing\n  height: 8\n  glyph-size: 8 8\n", "missing"},
        {"nofont", "Typeface\n  name: x\n", "child node with tag 'Font' not found"},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.file);
        writeFile(m_temp.path() / "fonts" / (bad.file + ".qvfont"), bad.text);
        EXPECT_FALSE(g_fonts.importFont("/fonts/" + bad.file));
        // The message names the full file with its extension, although the import was asked
        // without one.
        EXPECT_TRUE(logged("Unable to load font from file '/fonts/" + bad.file + ".qvfont': "));
        EXPECT_TRUE(logged(bad.reason));
    }
    EXPECT_FALSE(g_fonts.importFont("/fonts/absent"));
    EXPECT_TRUE(logged("Unable to load font from file '/fonts/absent.qvfont'"));
    EXPECT_FALSE(g_fonts.fontExists("same")) << "a failed import has removed the font of its name";
    EXPECT_FALSE(g_fonts.fontExists("x"));
}

TEST_F(FontManagerTest, CachedTextMeasuresAndRedrawsWhereItIsAsked)
{
    writeFont("test.qvfont", "test", {"space-width: 4"});
    ASSERT_TRUE(g_fonts.importFont("/fonts/test"));
    CachedText text;
    EXPECT_EQ(text.getFont(), g_fonts.getDefaultFont());
    // Before any text is set the size is the invalid -1 x -1. An empty text, once set, measures no
    // width but one line of height.
    EXPECT_EQ(text.getTextSize(), Size(-1, -1));
    text.setFont(g_fonts.getFont("test"));
    text.setText("");
    EXPECT_EQ(text.getTextSize(), Size(0, 8));
    text.setText("HH HH");
    // Four glyphs of 6 and a space of 4 make 28.
    EXPECT_EQ(text.getTextSize(), Size(28, 8));
    // At 28 pixels the line exceeds 20, so the space becomes a line feed. The wrapped text
    // replaces the stored one and is measured anew: two lines of 12 x 8.
    text.wrapText(20);
    EXPECT_EQ(text.getText(), "HH\nHH");
    EXPECT_EQ(text.getTextSize(), Size(12, 16));

    // Centred in 12 x 16: the glyphs fill the rectangle.
    text.draw(Rect(0, 0, 12, 16));
    // The second draw repeats the same rectangle and must leave the picture intact.
    text.draw(Rect(0, 0, 12, 16));
    gl().finish();
    EXPECT_TRUE(near(pixel(3, 3), kWhite));
    EXPECT_TRUE(near(pixel(3, 12), kWhite));
    g_painter->clear(Color::black);
    // Only the position changes here. Coordinates reused without the shift would still light
    // column 0.
    text.draw(Rect(1, 0, 12, 16));
    gl().finish();
    EXPECT_TRUE(near(pixel(0, 3), kBlack)) << "moved one pixel to the right";
    EXPECT_TRUE(near(pixel(1, 3), kWhite));

    // Cut to a rectangle smaller than the text, then moved: what a text laid out there anew shows.
    const auto shown = [&](CachedText& drawn, const Rect& rect) {
        g_painter->clear(Color::black);
        drawn.draw(rect);
        gl().finish();
        std::vector<bool> lit;
        // The 24 x 24 area holds every rectangle drawn below; the farthest, 9 x 11 at (5, 3), ends
        // at column 13 and row 13.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                lit.push_back(near(pixel(x, y), kWhite));
        return lit;
    };
    CachedText fresh;
    fresh.setFont(g_fonts.getFont("test"));
    fresh.setText(text.getText());
    const Rect cut(0, 0, 9, 11);
    const std::vector<bool> there = shown(text, cut);
    EXPECT_NE(there, shown(fresh, Rect(0, 0, 12, 16))) << "cut";
    // The size stays 9 x 11 while the origin moves and finally returns to where it began. The same
    // object is redrawn each time and compared with one that has never been drawn, so glyphs cut
    // at an earlier place must come out cut the same way at the new one.
    for (const Point& to : {Point(5, 3), Point(2, 0), Point(0, 0)}) {
        CachedText anew;
        anew.setFont(g_fonts.getFont("test"));
        anew.setText(text.getText());
        EXPECT_EQ(shown(text, Rect(to, cut.size())), shown(anew, Rect(to, cut.size()))) << to.x << "," << to.y;
    }
}
