/*
 * Holds a picture as tightly packed rows of 8-bit channels and loads, saves, combines and shrinks
 * it. Loading runs the file's bytes through decodeApng and keeps one still slot of the result,
 * while saving widens other depths to RGBA first. The drawing and mipmap methods work on
 * four-channel pictures and leave others unchanged.
 */
#include "framework/image/Image.h"

#include "framework/core/Logger.h"
#include "framework/image/Apng.h"
#include "framework/resources/FileStream.h"
#include "framework/resources/ResourceManager.h"
#include "framework/util/exception.h"

#include <algorithm>
#include <cstring>

namespace {

// The sides are widened before multiplying, so large pictures do not overflow int. Zero or
// negative input gives 0, which the constructors turn into an empty picture of size 0 by 0.
std::size_t byteCount(const Size& size, int bpp)
{
    if (size.width() <= 0 || size.height() <= 0 || bpp <= 0)
        return 0;
    return std::size_t(size.width()) * std::size_t(size.height()) * std::size_t(bpp);
}

/// Pixels that count towards a reduced pixel: fully transparent fringes would darken the colour.
constexpr uint8_t kMipmapMinAlpha = 16;

} // namespace

// Null pixels leave the picture zero-filled. Otherwise the pointer must provide width * height *
// bpp bytes.
Image::Image(const Size& size, int bpp, const uint8_t* pixels)
    : m_pixels(byteCount(size, bpp), 0), m_size(byteCount(size, bpp) ? size : Size(0, 0)), m_bpp(bpp)
{
    if (pixels && !m_pixels.empty())
        std::memcpy(m_pixels.data(), pixels, m_pixels.size());
}

// Takes over the caller's buffer without copying. The resize then enforces the expected length,
// cutting extra bytes or adding zeros.
Image::Image(const Size& size, int bpp, std::vector<uint8_t>&& pixels)
    : m_pixels(std::move(pixels)), m_size(byteCount(size, bpp) ? size : Size(0, 0)), m_bpp(bpp)
{
    m_pixels.resize(byteCount(size, bpp), 0);
}

// Uses up the frames in both cases. A lone slot is moved into the image without a copy; with
// several, the still slot is copied out before the whole buffer is released.
ImagePtr Image::stillOf(ApngFrames& frames)
{
    const Size size(int(frames.width), int(frames.height));
    ImagePtr image;
    if (frames.slotCount() == 1)
        image = std::make_shared<Image>(size, 4, std::move(frames.pixels));
    else
        image = std::make_shared<Image>(size, 4, frames.slot(frames.stillSlot()));
    releaseApngFrames(frames);
    return image;
}

ImagePtr Image::loadPNG(const std::string& file)
{
    const std::string path = g_resources.guessFilePath(file, "png");
    try {
        // Decoded straight from the file's bytes into the buffer that the image keeps.
        const std::string bytes = g_resources.readFileContents(path);
        ApngFrames frames;
        // Refused data gives null without a log entry; exceptions thrown while reading are logged
        // below and also give null.
        if (decodeApng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), frames) != 0)
            return nullptr;
        return stillOf(frames);
    } catch (const stdext::exception& e) {
        g_logger.error("unable to load image '{}': {}", path, e.what());
        return nullptr;
    }
}

void Image::savePNG(const std::string& fileName)
{
    const FileStreamPtr file = g_resources.createFile(fileName);
    if (!file)
        stdext::throw_exception("failed to open file '" + fileName + "' for write");
    file->cache();
    // Always written as RGBA; a picture of another depth is widened first.
    std::vector<uint8_t> rgba;
    const uint8_t* pixels = m_pixels.data();
    if (m_bpp != 4) {
        rgba.resize(std::size_t(std::max(getWidth(), 0)) * std::max(getHeight(), 0) * 4);
        for (std::size_t i = 0, count = rgba.size() / 4; i < count; ++i) {
            const uint8_t* in = m_pixels.data() + i * std::size_t(m_bpp);
            uint8_t* out = rgba.data() + i * 4;
            // One or two channels mean grey, the second being alpha: the pixel 90, 128 becomes 90,
            // 90, 90, 128. Three channels get alpha 255.
            const bool grey = m_bpp < 3;
            out[0] = in[0];
            out[1] = grey ? in[0] : in[1];
            out[2] = grey ? in[0] : in[2];
            out[3] = m_bpp == 2 ? in[1] : m_bpp == 4 ? in[3] : 255;
        }
        pixels = rgba.data();
    }
    std::vector<uint8_t> png;
    encodePng(png, uint32_t(std::max(getWidth(), 0)), uint32_t(std::max(getHeight(), 0)), 4, pixels);
    file->write(png.data(), uint32_t(png.size()));
    file->flush();
    file->close();
}

// Copies pixels whole instead of blending them: alpha 0 is skipped, and even alpha 1 replaces the
// target pixel. Parts that fall outside this picture are clipped, so the position may be negative.
void Image::blit(const Point& dest, const ImagePtr& other)
{
    if (!other || other->m_pixels.empty() || m_bpp != 4 || other->m_bpp != 4)
        return;
    const int width = other->getWidth();
    const int height = other->getHeight();
    const uint8_t* source = other->m_pixels.data();
    for (int y = 0; y < height; ++y) {
        const int ty = dest.y + y;
        if (ty < 0 || ty >= getHeight())
            continue;
        for (int x = 0; x < width; ++x) {
            const int tx = dest.x + x;
            const uint8_t* pixel = source + (std::size_t(y) * width + x) * 4;
            if (pixel[3] == 0 || tx < 0 || tx >= getWidth())
                continue;
            std::memcpy(m_pixels.data() + (std::size_t(ty) * getWidth() + tx) * 4, pixel, 4);
        }
    }
}

// Unlike blit, this copies transparent pixels too, from the top left corner over the area that
// both pictures share.
void Image::paste(const ImagePtr& other)
{
    if (!other || m_bpp != 4 || other->m_bpp != 4)
        return;
    const int width = std::min(getWidth(), other->getWidth());
    const int height = std::min(getHeight(), other->getHeight());
    for (int y = 0; y < height; ++y)
        std::memcpy(m_pixels.data() + std::size_t(y) * getWidth() * 4,
                    other->m_pixels.data() + std::size_t(y) * other->getWidth() * 4, std::size_t(width) * 4);
}

void Image::overwriteMask(const Color& maskColor, const Color& insideColor, const Color& outsideColor)
{
    if (m_bpp != 4)
        return;
    const uint8_t mask[4] = {maskColor.rByte(), maskColor.gByte(), maskColor.bByte(), maskColor.aByte()};
    const uint8_t inside[4] = {insideColor.rByte(), insideColor.gByte(), insideColor.bByte(), insideColor.aByte()};
    const uint8_t outside[4] = {outsideColor.rByte(), outsideColor.gByte(), outsideColor.bByte(), outsideColor.aByte()};
    // A pixel matches only if all four bytes agree, alpha included.
    for (std::size_t at = 0; at + 4 <= m_pixels.size(); at += 4) {
        uint8_t* pixel = m_pixels.data() + at;
        std::memcpy(pixel, std::memcmp(pixel, mask, 4) == 0 ? inside : outside, 4);
    }
}

// Halves the picture in place and returns true, or returns false and changes nothing once it is 1
// by 1, so a caller can loop on it.
bool Image::nextMipmap()
{
    const int w = getWidth();
    const int h = getHeight();
    if (m_bpp != 4 || w <= 0 || h <= 0 || (w == 1 && h == 1))
        return false;

    // An odd side rounds down and its last column or row is not sampled: 5 by 3 becomes 2 by 1.
    const int newWidth = w > 1 ? w / 2 : 1;
    const int newHeight = h > 1 ? h / 2 : 1;
    // An image one pixel wide or high reduces its pairs along the other side by the same rule as
    // the squares of a larger image, instead of leaving the level undefined.
    const int stepX = w > 1 ? 2 : 1;
    const int stepY = h > 1 ? 2 : 1;
    const int samples = stepX * stepY;

    std::vector<uint8_t> reduced(std::size_t(newWidth) * newHeight * 4, 0);
    for (int y = 0; y < newHeight; ++y) {
        for (int x = 0; x < newWidth; ++x) {
            int color[3] = {0, 0, 0};
            int alpha = 0;
            int counted = 0;
            for (int sy = 0; sy < stepY; ++sy) {
                for (int sx = 0; sx < stepX; ++sx) {
                    const uint8_t* pixel =
                        m_pixels.data() + (std::size_t(y * stepY + sy) * w + std::size_t(x * stepX + sx)) * 4;
                    if (pixel[3] < kMipmapMinAlpha)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        color[c] += pixel[c];
                    alpha += pixel[3];
                    ++counted;
                }
            }
            uint8_t* out = reduced.data() + (std::size_t(y) * newWidth + x) * 4;
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>(counted ? color[c] / counted : 0);
            // Colour is averaged over the counted samples, alpha over all of them. Reds 200 and
            // 100 at alpha 255 beside two clear pixels give red 300 / 2 = 150 and alpha 510 / 4 =
            // 127.
            out[3] = static_cast<uint8_t>(alpha / samples);
        }
    }
    m_pixels = std::move(reduced);
    m_size = Size(newWidth, newHeight);
    return true;
}
