/*
 * Checks the PNG encoder from outside: its output is split into chunks by hand, then read back by
 * libpng and by decodeApng, and the pixels must equal those put in. Both output forms are used, a
 * byte vector and a stream. A generated picture large enough to need several IDAT chunks covers
 * splitting at both compression settings, and refused input must leave the output empty.
 */
#include "framework/image/Apng.h"

#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// PNG stores its numbers with the highest byte first, so {0, 0, 128, 0} reads as 32768. The casts
// come before the shifts because a byte would otherwise be shifted as a signed int.
uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct Chunk
{
    std::string type;
    Bytes data;
    bool crcMatches;
};

std::vector<Chunk> chunksOf(const Bytes& file)
{
    std::vector<Chunk> chunks;
    // Starts behind the 8-byte signature. A chunk takes 12 bytes besides its data: length, type
    // and CRC, 4 each.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = be32(&file[at]);
        Chunk chunk{std::string(file.begin() + long(at) + 4, file.begin() + long(at) + 8),
                    Bytes(file.begin() + long(at) + 8, file.begin() + long(at + 8 + length)), false};
        // The CRC covers type and data but not the length field, hence the start at +4 and the 4
        // extra bytes.
        chunk.crcMatches = crc32(0, &file[at + 4], uInt(length + 4)) == be32(&file[at + 8 + length]);
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return chunks;
}

/// The reference library's reading of a PNG, as RGBA rows.
Bytes readWithLibpng(const Bytes& file, uint32_t& width, uint32_t& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    Bytes pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which is what lets the result be compared with
    // the source directly.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    width = image.width;
    height = image.height;
    return pixels;
}

/// A picture with flat areas, gradients and noise, so that every filter gets chosen somewhere.
Bytes testPicture(uint32_t width, uint32_t height)
{
    Bytes pixels(size_t(width) * height * 4);
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            // The fixed seed gives the same picture on every run; the unsigned product wraps by
            // definition.
            noise = noise * 1103515245 + 12345;
            // At width 301, columns 0 to 99 are flat, 100 to 199 hold gradients and 200 to 300
            // hold noise.
            if (x < width / 3) {
                p[0] = 40, p[1] = 80, p[2] = 120, p[3] = 255;
            } else if (x < 2 * width / 3) {
                p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x + y), p[3] = uint8_t(255 - y);
            } else {
                p[0] = uint8_t(noise >> 8), p[1] = uint8_t(noise >> 16), p[2] = uint8_t(noise >> 24), p[3] = 200;
            }
        }
    return pixels;
}

TEST(PngEncoderTest, OnePixelIsSignatureHeaderOneIdatAndEnd)
{
    const Bytes pixel = {1, 2, 3, 4};
    Bytes file;
    encodePng(file, 1, 1, 4, pixel.data());
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{137, 80, 78, 71, 13, 10, 26, 10}));
    const auto chunks = chunksOf(file);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[0].data, (Bytes{0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    for (const auto& chunk : chunks)
        EXPECT_TRUE(chunk.crcMatches) << chunk.type;
    // The zlib header announces a 256-byte window and still checks.
    const Bytes& zlib = chunks[1].data;
    ASSERT_GE(zlib.size(), 2u);
    EXPECT_EQ(zlib[0], 0x08);
    // Zlib wants the two header bytes, read as one number, to be a multiple of 31: 0x08 0x1D is
    // 2077, or 67 times 31.
    EXPECT_EQ((zlib[0] * 256 + zlib[1]) % 31, 0);

    uint32_t width = 0, height = 0;
    EXPECT_EQ(readWithLibpng(file, width, height), pixel);
}

TEST(PngEncoderTest, TheReferenceLibraryAndOurDecoderReadBackTheSamePixels)
{
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "level 1" : "level 9");
        const uint32_t w = 301, h = 207;
        const Bytes pixels = testPicture(w, h);
        std::ostringstream stream;
        encodePng(stream, w, h, 4, pixels.data(), fast);
        const std::string text = stream.str();
        const Bytes file(text.begin(), text.end());

        const auto chunks = chunksOf(file);
        // Four means header, two IDATs and end. The noise alone is 101 x 207 x 3 = 62721 bytes
        // that hardly compress.
        ASSERT_GE(chunks.size(), 4u) << "the noise needs more than one IDAT of 32 KiB";
        for (size_t i = 1; i + 1 < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].type, "IDAT");
            EXPECT_LE(chunks[i].data.size(), 32768u);
        }
        // The first IDAT must be filled to the limit before another one begins.
        EXPECT_EQ(chunks[1].data.size(), 32768u);

        uint32_t width = 0, height = 0;
        EXPECT_EQ(readWithLibpng(file, width, height), pixels);
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);

        ApngFrames frames;
        ASSERT_EQ(decodeApng(file.data(), file.size(), frames), 0);
        EXPECT_EQ(frames.pixels, pixels);
    }
}

TEST(PngEncoderTest, NothingIsWrittenForPicturesItCannotEncode)
{
    const Bytes pixel = {1, 2, 3, 4};
    // Starts with a byte in it, to show that a refused picture also clears what the vector held.
    Bytes file = {1};
    encodePng(file, 0, 1, 4, pixel.data());
    EXPECT_TRUE(file.empty());
    encodePng(file, 1, 1, 3, pixel.data());
    EXPECT_TRUE(file.empty());
    encodePng(file, 1, 1, 4, nullptr);
    EXPECT_TRUE(file.empty());
}

} // namespace
