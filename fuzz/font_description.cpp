// A font description as a module ships it, and a glyph sheet of any size and content: read the
// description, cut the sheet into glyphs, then lay out, fill and wrap text with the font.
//
// Input: two bytes for the sheet's width and height (1 to 256 each), then the description text; the
// sheet's alpha channel repeats the description's bytes.

#include "framework/core/const.h"
#include "framework/graphics/BitmapFont.h"
#include "framework/graphics/CoordsBuffer.h"
#include "framework/graphics/Texture.h"
#include "framework/image/Image.h"
#include "framework/markup/QvMLDocument.h"
#include "framework/util/exception.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const Size sheetSize(data[0] + 1, data[1] + 1);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

    Image sheet(sheetSize);
    if (!text.empty())
        for (size_t pixel = 0; pixel < sheet.getPixels().size() / 4; ++pixel)
            sheet.getPixels()[pixel * 4 + 3] = uint8_t(text[pixel % text.size()]);

    BitmapFont font("fuzz");
    try {
        const QvMLDocumentPtr document = QvMLDocument::parseText(text, "/fonts/fuzz.qvfont");
        const BitmapFont::Description description = BitmapFont::readDescription(document->at("Font"));
        font.setupGlyphs(description, sheetSize, &sheet);
    } catch (const stdext::exception&) {
        return 0;
    }
    font.setTexture(std::make_shared<Texture>());

    const std::string sample = "Hello, world!\nA second line with a verylongwordthatmustbreak\xa0"
                               "and more " +
                               std::string(text.substr(0, 256));
    Size box;
    std::vector<Point> positions;
    font.calculateGlyphsPositions(sample, Fw::AlignCenter, positions, &box);
    if (positions.size() != sample.size() || box != font.calculateTextRectSize(sample))
        std::abort();
    // Left-aligned layouts measure their box while they lay the glyphs out, the others beforehand.
    Size leftBox;
    font.calculateGlyphsPositions(sample, Fw::AlignTopLeft, positions, &leftBox);
    if (leftBox != box)
        std::abort();
    CoordsBuffer coords;
    for (const int align : {int(Fw::AlignTopLeft), int(Fw::AlignBottomRight), int(Fw::AlignCenter)})
        font.fillTextCoords(coords, sample, Rect(-5, -5, 120, 40), align);
    for (const int width : {-1, 0, 1, 7, 50, 400}) {
        std::vector<int> indexes;
        const std::string wrapped = font.wrapText(sample, width, &indexes);
        if (indexes.size() != wrapped.size())
            std::abort();
    }
    return 0;
}
