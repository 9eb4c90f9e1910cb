/*
 * Draws a glyph sheet of plain blocks and writes the description text that goes with it, both
 * returned in memory rather than saved.
 */
#include "support/FontWriter.h"

#include "support/PngWriter.h"

namespace FontWriter {

std::vector<uint8_t> glyphSheetPng(int cell, int glyphWidth)
{
    // Fourteen rows of 16 cells hold the 224 bytes from 32 to 255.
    const int width = 16 * cell, height = 14 * cell;
    std::vector<PngWriter::Bytes> rows(size_t(height), PngWriter::Bytes(size_t(width) * 4, 0));
    for (int glyph = 33; glyph <= 126; ++glyph) {
        // Cells are numbered from byte 32: 'A' (65) has index 33 and so lies in row 2, column 1,
        // which is x 8, y 16 with cells of 8.
        const int index = glyph - 32;
        const int left = (index % 16) * cell, top = (index / 16) * cell;
        const int columns = glyph == 'i' ? 2 : glyphWidth;
        for (int y = top; y < top + cell; ++y)
            for (int x = left; x < left + columns; ++x)
                for (int channel = 0; channel < 4; ++channel)
                    rows[size_t(y)][size_t(x) * 4 + size_t(channel)] = 255;
    }
    PngWriter png;
    png.ihdr(uint32_t(width), uint32_t(height), 8, 6).idat(rows).iend();
    return png.bytes();
}

std::string description(const std::string& name, const std::string& texture, int cell,
                        const std::vector<std::string>& extra)
{
    std::string text = "Font\n  name: " + name + "\n  texture: " + texture + "\n  height: " + std::to_string(cell) +
                       "\n  glyph-size: " + std::to_string(cell) + " " + std::to_string(cell) + "\n";
    for (const std::string& line : extra)
        text += "  " + line + "\n";
    return text;
}

} // namespace FontWriter
