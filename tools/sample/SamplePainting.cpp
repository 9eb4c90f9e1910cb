/*
 * Turns a painter into raw sprite bytes or a PNG file, and supplies the integer shape tests, the
 * hash and the shading that painters call for a pixel.
 */
#include "SamplePainting.h"

#include "support/PngWriter.h"

#include <algorithm>

namespace sample_paint {

std::vector<uint8_t> sprite(const Painter& paint)
{
    // Starts zeroed, so a pixel the painter gives no colour stays fully transparent.
    std::vector<uint8_t> rgba(kSpriteSize * kSpriteSize * 4, 0);
    for (int y = 0; y < kSpriteSize; ++y) {
        for (int x = 0; x < kSpriteSize; ++x) {
            if (const std::optional<Rgb> color = paint(x, y)) {
                uint8_t* pixel = &rgba[(y * kSpriteSize + x) * 4];
                std::copy(color->begin(), color->end(), pixel);
                pixel[3] = 255;
            }
        }
    }
    return rgba;
}

std::string png(int width, int height, const Painter& paint)
{
    return PngWriter::rgbaFile(width, height, [&paint](int x, int y) {
        const std::optional<Rgb> color = paint(x, y);
        return color ? std::array<uint8_t, 4>{(*color)[0], (*color)[1], (*color)[2], 255} : std::array<uint8_t, 4>{};
    });
}

bool inCircle(int x, int y, int cx, int cy, int radius)
{
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

bool inRect(int x, int y, int left, int top, int right, int bottom)
{
    return x >= left && x <= right && y >= top && y <= bottom;
}

int noise(int x, int y, int seed)
{
    // Unsigned arithmetic wraps on overflow, so the hash is well defined for large and negative
    // inputs.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return int((h ^ (h >> 16)) & 0xFF);
}

Rgb shade(Rgb color, int amount)
{
    // The sum is made in int because a uint8_t would wrap: 230 + 60 becomes 255 here, not 34.
    for (uint8_t& channel : color)
        channel = uint8_t(std::clamp(int(channel) + amount, 0, 255));
    return color;
}

} // namespace sample_paint
