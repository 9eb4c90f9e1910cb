/*
 * Builds the two start-up cursor fixtures in memory: a fixed description text, and a picture drawn
 * pixel by pixel and packed by PngWriter.
 */
#include "support/CursorFiles.h"

#include "support/PngWriter.h"

#include <cstdint>
#include <vector>

namespace cursor_files {

std::string description()
{
    return "Cursors\n  arrow\n    image: arrow.png\n    hot-spot: 0 0\n";
}

std::string arrowPng()
{
    constexpr uint32_t kSize = 32;
    constexpr uint32_t kLength = 20;
    std::vector<PngWriter::Bytes> rows(kSize, PngWriter::Bytes(kSize * 4, 0));
    for (uint32_t y = 0; y < kLength; ++y) {
        // The right edge moves three pixels every five rows: row 0 is one pixel wide, row 5 spans
        // x 0 to 3 and row 19 x 0 to 11.
        const uint32_t width = y * 3 / 5;
        for (uint32_t x = 0; x <= width; ++x) {
            const bool edge = x == 0 || x == width || y == kLength - 1;
            const uint8_t shade = edge ? 0 : 255;
            uint8_t* pixel = &rows[y][x * 4];
            pixel[0] = pixel[1] = pixel[2] = shade;
            pixel[3] = 255;
        }
    }
    PngWriter png;
    png.ihdr(kSize, kSize, 8, 6).idat(rows).iend();
    return std::string(png.bytes().begin(), png.bytes().end());
}

} // namespace cursor_files
