#include "framework/image/Apng.h"

#include "support/PngWriter.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

ApngFrames decode(const Bytes& file, int expectedResult = 0)
{
    ApngFrames frames;
    EXPECT_EQ(decodeApng(file.data(), file.size(), frames), expectedResult);
    return frames;
}

/// The RGBA pixels of one slot.
Bytes slotPixels(const ApngFrames& frames, uint32_t slot)
{
    const uint8_t* start = frames.slot(slot);
    return Bytes(start, start + frames.slotBytes());
}

/// A plain PNG: header, optional palette and transparency, one IDAT.
Bytes stillPng(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, const std::vector<Bytes>& rows,
               const Bytes& palette = {}, const Bytes& transparency = {})
{
    PngWriter png;
    png.ihdr(width, height, depth, colourType);
    if (!palette.empty())
        png.plte(palette);
    if (!transparency.empty())
        png.trns(transparency);
    png.idat(rows).iend();
    return png.bytes();
}

TEST(ApngDecoderTest, APlainPngFillsSlotZeroWithOneZeroDelay)
{
    const Bytes file = stillPng(2, 2, 8, 6, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}});
    const ApngFrames frames = decode(file);
    EXPECT_EQ(frames.width, 2u);
    EXPECT_EQ(frames.height, 2u);
    EXPECT_EQ(frames.frameCount, 1u);
    EXPECT_EQ(frames.firstSlot, 0u);
    EXPECT_EQ(frames.frameControls, 0u);
    EXPECT_EQ(frames.playCount, 0u);
    EXPECT_EQ(frames.delays, std::vector<uint16_t>{0});
    EXPECT_EQ(frames.slotCount(), 1u);
    EXPECT_EQ(slotPixels(frames, 0), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));

    // The stream form reads the same file.
    std::stringstream stream(std::string(file.begin(), file.end()));
    ApngFrames fromStream;
    ASSERT_EQ(decodeApng(stream, fromStream), 0);
    EXPECT_EQ(fromStream.pixels, frames.pixels);
}

TEST(ApngDecoderTest, EveryColourTypeAndDepthBecomesRgba)
{
    const Bytes palette = {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3};
    const struct
    {
        const char* name;
        uint32_t width;
        uint8_t depth, colourType;
        Bytes row, palette, transparency;
        Bytes rgba;
    } cases[] = {
        {"grey 1",
         4,
         1,
         0,
         {0b1011'0000},
         {},
         {},
         {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
        {"grey 2",
         4,
         2,
         0,
         {0b00'01'10'11},
         {},
         {},
         {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}},
        {"grey 4", 2, 4, 0, {0x0f}, {}, {}, {0, 0, 0, 255, 255, 255, 255, 255}},
        {"grey 8", 1, 8, 0, {7}, {}, {}, {7, 7, 7, 255}},
        // The key compares the unscaled sample: 2-bit sample 1 is the key, sample 2 is not.
        {"grey 2 keyed", 2, 2, 0, {0b01'10'0000}, {}, {0, 1}, {85, 85, 85, 0, 170, 170, 170, 255}},
        // Exactly the sample 0x1234 is transparent; 0x12FF keeps alpha 255 and grey 0x12.
        {"grey 16 keyed",
         2,
         16,
         0,
         {0x12, 0xff, 0x12, 0x34},
         {},
         {0x12, 0x34},
         {0x12, 0x12, 0x12, 255, 0x12, 0x12, 0x12, 0}},
        {"rgb 8", 1, 8, 2, {1, 2, 3}, {}, {}, {1, 2, 3, 255}},
        {"rgb 8 keyed", 2, 8, 2, {1, 2, 3, 1, 2, 4}, {}, {0, 1, 0, 2, 0, 3}, {1, 2, 3, 0, 1, 2, 4, 255}},
        {"rgb 16", 1, 16, 2, {1, 0xaa, 3, 0xbb, 5, 0xcc}, {}, {}, {1, 3, 5, 255}},
        // Palette transparency: entries 0 and 1 have alphas 0 and 128, entry 2 keeps 255.
        {"palette 8", 3, 8, 3, {0, 1, 2}, palette, {0, 128}, {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255}},
        {"palette 4", 2, 4, 3, {0x23}, palette, {}, {70, 80, 90, 255, 1, 2, 3, 255}},
        {"palette 2",
         4,
         2,
         3,
         {0b11'10'01'00},
         palette,
         {},
         {1, 2, 3, 255, 70, 80, 90, 255, 40, 50, 60, 255, 10, 20, 30, 255}},
        {"palette 1", 2, 1, 3, {0b1000'0000}, palette, {}, {40, 50, 60, 255, 10, 20, 30, 255}},
        // An index past the palette reads the grey ramp the palette starts as.
        {"palette past the end", 1, 8, 3, {200}, palette, {}, {200, 200, 200, 255}},
        {"grey alpha 8", 1, 8, 4, {9, 200}, {}, {}, {9, 9, 9, 200}},
        {"grey alpha 16", 1, 16, 4, {10, 1, 200, 2}, {}, {}, {10, 10, 10, 200}},
        {"rgba 16", 1, 16, 6, {1, 0, 2, 0, 3, 0, 4, 0}, {}, {}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ApngFrames frames =
            decode(stillPng(c.width, 1, c.depth, c.colourType, {c.row}, c.palette, c.transparency));
        EXPECT_EQ(frames.bpp, 4);
        EXPECT_EQ(frames.colourType, 6);
        EXPECT_EQ(slotPixels(frames, 0), c.rgba);
    }
}

/// Filters RGBA-like rows of `length` bytes at a distance, one filter type per row, as an encoder would.
Bytes filterRows(const std::vector<Bytes>& rows, const std::vector<uint8_t>& filters, size_t distance)
{
    Bytes out;
    for (size_t r = 0; r < rows.size(); ++r) {
        const Bytes& row = rows[r];
        const Bytes zero(row.size(), 0);
        const Bytes& prev = r ? rows[r - 1] : zero;
        out.push_back(filters[r]);
        for (size_t i = 0; i < row.size(); ++i) {
            const int a = i >= distance ? row[i - distance] : 0;
            const int b = prev[i];
            const int c = i >= distance ? prev[i - distance] : 0;
            int predictor = 0;
            switch (filters[r]) {
            case 1:
                predictor = a;
                break;
            case 2:
                predictor = b;
                break;
            case 3:
                predictor = (a + b) / 2;
                break;
            case 4: {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default:
                break;
            }
            out.push_back(uint8_t(row[i] - predictor));
        }
    }
    return out;
}

TEST(ApngDecoderTest, TheFourFiltersAreReversedAtTheirPixelDistance)
{
    const struct
    {
        const char* name;
        uint8_t depth, colourType;
        uint32_t width;
        size_t distance;
    } cases[] = {
        {"rgba 8: 4 bytes", 8, 6, 3, 4},
        {"rgb 16: 6 bytes", 16, 2, 2, 6},
        {"grey 2: at least 1 byte", 2, 0, 9, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int channels = c.colourType == 6 ? 4 : c.colourType == 2 ? 3 : 1;
        const size_t length = (c.width * c.depth * channels + 7) / 8;
        // Six rows of varied bytes: filters None, Sub, Up, Average, Paeth, and an unknown 7 left as it is.
        std::vector<Bytes> rows;
        for (int r = 0; r < 6; ++r) {
            Bytes row(length);
            for (size_t i = 0; i < length; ++i)
                row[i] = uint8_t((r * 97 + i * 31 + (i * i) % 13) * 7);
            rows.push_back(row);
        }
        const std::vector<uint8_t> filters = {0, 1, 2, 3, 4, 0};
        PngWriter filtered, plain;
        filtered.ihdr(c.width, 6, c.depth, c.colourType)
            .chunk("IDAT", PngWriter::deflate(filterRows(rows, filters, c.distance)))
            .iend();
        plain.ihdr(c.width, 6, c.depth, c.colourType).idat(rows).iend();
        EXPECT_EQ(decode(filtered.bytes()).pixels, decode(plain.bytes()).pixels);
    }

    // A filter type above 4 leaves the row as stored.
    Bytes raw = {7, 1, 2, 3, 4};
    PngWriter unknown;
    unknown.ihdr(1, 1, 8, 6).chunk("IDAT", PngWriter::deflate(raw)).iend();
    EXPECT_EQ(decode(unknown.bytes()).pixels, (Bytes{1, 2, 3, 4}));
}

Bytes solidRow(uint32_t width, Bytes rgba)
{
    Bytes row;
    for (uint32_t i = 0; i < width; ++i)
        row.insert(row.end(), rgba.begin(), rgba.end());
    return row;
}

TEST(ApngDecoderTest, FramesBeforeImageDataLeaveSlotZeroEmpty)
{
    PngWriter png;
    png.ihdr(2, 1, 8, 6).actl(2, 3);
    png.fctl(2, 1, 0, 0, 1, 0, 0, 0).idat({solidRow(2, {255, 0, 0, 255})});
    png.fctl(1, 1, 1, 0, 1, 3, 0, 0).fdat({solidRow(1, {0, 255, 0, 255})}).iend();
    const ApngFrames frames = decode(png.bytes());
    EXPECT_EQ(frames.firstSlot, 1u);
    EXPECT_EQ(frames.frameCount, 2u);
    EXPECT_EQ(frames.frameControls, 2u);
    EXPECT_EQ(frames.playCount, 3u);
    EXPECT_EQ(frames.slotCount(), 3u);
    EXPECT_EQ(frames.stillSlot(), 1u);
    EXPECT_EQ(frames.delays, (std::vector<uint16_t>{10, 333}));
    EXPECT_EQ(slotPixels(frames, 0), Bytes(8, 0));
    EXPECT_EQ(slotPixels(frames, 1), (Bytes{255, 0, 0, 255, 255, 0, 0, 255}));
    // Frame 2 starts from frame 1 (dispose none) and replaces its region only.
    EXPECT_EQ(slotPixels(frames, 2), (Bytes{255, 0, 0, 255, 0, 255, 0, 255}));
}

TEST(ApngDecoderTest, ADefaultImageTakesSlotZeroAndTheFramesFollow)
{
    PngWriter png;
    png.ihdr(1, 1, 8, 6).actl(1, 0).idat({{9, 9, 9, 255}});
    png.fctl(1, 1, 0, 0, 70, 1, 0, 0).fdat({{1, 2, 3, 255}}).iend();
    const ApngFrames frames = decode(png.bytes());
    EXPECT_EQ(frames.firstSlot, 0u);
    EXPECT_EQ(frames.stillSlot(), 0u);
    // 70 s does not fit 16 bits: 70000 is stored as 4464.
    EXPECT_EQ(frames.delays, std::vector<uint16_t>{4464});
    EXPECT_EQ(slotPixels(frames, 0), (Bytes{9, 9, 9, 255}));
    EXPECT_EQ(slotPixels(frames, 1), (Bytes{1, 2, 3, 255}));
}

TEST(ApngDecoderTest, BlendAndDisposeOperationsComposeTheCanvas)
{
    // Frame 1 paints the canvas blue; frame 2 blends half-transparent red over the left pixel and is
    // disposed to the background; frame 3 blends the same red, now over a cleared pixel, with dispose
    // "previous"; frame 4 starts from the canvas as it was before frame 3.
    PngWriter png;
    png.ihdr(2, 1, 8, 6).actl(4, 0);
    png.fctl(2, 1, 0, 0, 1, 10, 0, 0).idat({solidRow(2, {0, 0, 255, 255})});
    png.fctl(1, 1, 0, 0, 1, 10, 1, 1).fdat({{255, 0, 0, 128}});
    png.fctl(1, 1, 0, 0, 1, 10, 2, 1).fdat({{255, 0, 0, 128}});
    png.fctl(1, 1, 1, 0, 1, 10, 0, 1).fdat({{0, 0, 0, 0}}).iend();
    const ApngFrames frames = decode(png.bytes());
    EXPECT_EQ(slotPixels(frames, 1), (Bytes{0, 0, 255, 255, 0, 0, 255, 255}));
    EXPECT_EQ(slotPixels(frames, 2), (Bytes{128, 0, 127, 255, 0, 0, 255, 255}));
    // Over an empty pixel the source replaces it.
    EXPECT_EQ(slotPixels(frames, 3), (Bytes{255, 0, 0, 128, 0, 0, 255, 255}));
    // Fully transparent source pixels leave the canvas alone.
    EXPECT_EQ(slotPixels(frames, 4), (Bytes{0, 0, 0, 0, 0, 0, 255, 255}));
}

TEST(ApngDecoderTest, TheFirstFrameAlwaysReplacesAndKeyedTypesBlendOnlyWithTransparency)
{
    // The first frame control's "over" and "previous" become "source" and "background".
    PngWriter first;
    first.ihdr(1, 1, 8, 6).actl(2, 0);
    first.fctl(1, 1, 0, 0, 1, 10, 2, 1).idat({{255, 0, 0, 128}});
    first.fctl(1, 1, 0, 0, 1, 10, 0, 1).fdat({{0, 0, 0, 0}}).iend();
    const ApngFrames a = decode(first.bytes());
    EXPECT_EQ(slotPixels(a, 1), (Bytes{255, 0, 0, 128}));
    EXPECT_EQ(slotPixels(a, 2), Bytes(4, 0)) << "disposed to the background";

    // RGB without tRNS cannot blend: the second frame replaces. With a key, the key pixel keeps the canvas.
    for (const bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "keyed" : "no key");
        PngWriter rgb;
        rgb.ihdr(2, 1, 8, 2);
        if (keyed)
            rgb.trns({0, 7, 0, 7, 0, 7});
        rgb.actl(2, 0);
        rgb.fctl(2, 1, 0, 0, 1, 10, 0, 0).idat({{1, 1, 1, 2, 2, 2}});
        rgb.fctl(2, 1, 0, 0, 1, 10, 0, 1).fdat({{7, 7, 7, 9, 9, 9}}).iend();
        const ApngFrames b = decode(rgb.bytes());
        EXPECT_EQ(slotPixels(b, 2), keyed ? (Bytes{1, 1, 1, 255, 9, 9, 9, 255}) : (Bytes{7, 7, 7, 255, 9, 9, 9, 255}));
    }
}

TEST(ApngDecoderTest, RowsTheDataLeavesOutReadAsZerosAfterAnotherPicture)
{
    // A full picture first, so that whatever buffer the decoder reuses holds other bytes.
    decode(stillPng(4, 4, 8, 6, std::vector<Bytes>(4, Bytes(16, 0xab))));

    // Palette data for one row and a half: index 0 stands for every byte left out.
    PngWriter png;
    png.ihdr(4, 4, 8, 3).plte({10, 20, 30, 40, 50, 60});
    png.chunk("IDAT", PngWriter::deflate({0, 1, 1, 1, 1, 0, 1, 1})).iend();
    const Bytes a = {40, 50, 60, 255}, b = {10, 20, 30, 255};
    Bytes expected;
    for (const Bytes* pixel : {&a, &a, &a, &a, &a, &a, &b, &b, &b, &b, &b, &b, &b, &b, &b, &b})
        expected.insert(expected.end(), pixel->begin(), pixel->end());
    EXPECT_EQ(decode(png.bytes()).pixels, expected);
}

TEST(ApngDecoderTest, LetterChunksAreSkippedAndOtherTypesEndTheFile)
{
    PngWriter skipped;
    skipped.ihdr(1, 1, 8, 6)
        .chunk("teXt", {'a', 0, 'b'})
        .chunk("ABCD", {1, 2})
        .idat({{1, 2, 3, 4}})
        .chunk("zzZz", {})
        .iend();
    EXPECT_EQ(decode(skipped.bytes()).pixels, (Bytes{1, 2, 3, 4}));

    // A type with a digit ends the decoding with what was composed: frame 1, but not frame 2's data.
    PngWriter stopped;
    stopped.ihdr(1, 1, 8, 6).actl(2, 0);
    stopped.fctl(1, 1, 0, 0, 1, 10, 0, 0).idat({{1, 2, 3, 4}});
    stopped.fctl(1, 1, 0, 0, 1, 10, 0, 0).fdat({{5, 6, 7, 8}}).chunk("ab1d", {}).iend();
    const ApngFrames frames = decode(stopped.bytes());
    EXPECT_EQ(slotPixels(frames, 1), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(slotPixels(frames, 2), (Bytes{1, 2, 3, 4})) << "the copy made at the frame control, never overwritten";

    // A file that ends between chunks, before IEND, keeps what it composed and leaves pending data out.
    PngWriter unfinished;
    unfinished.ihdr(1, 1, 8, 6).idat({{1, 2, 3, 4}});
    EXPECT_EQ(decode(unfinished.bytes()).pixels, Bytes(4, 0));
}

TEST(ApngDecoderTest, HostileFilesAreRefusedWithNothingFilled)
{
    const auto withHeader = [](uint32_t width, uint32_t height, uint8_t depth, uint8_t type, uint8_t interlace = 0) {
        PngWriter png;
        png.ihdr(width, height, depth, type, interlace);
        return png;
    };
    const Bytes valid = stillPng(2, 2, 8, 6, {Bytes(8, 1), Bytes(8, 2)});
    Bytes badSignature = valid;
    badSignature[1] = 'Q';
    Bytes truncated(valid.begin(), valid.end() - 20); // cut inside the IDAT chunk
    PngWriter shortHeader;
    shortHeader.chunk("IHDR", Bytes(12, 1)).iend();
    PngWriter notHeader;
    notHeader.chunk("PLTE", Bytes(13, 1)).iend();
    PngWriter overflowing = withHeader(4, 4, 8, 6);
    overflowing.actl(2, 0).fctl(4, 4, 0, 0, 1, 1, 0, 0).idat(std::vector<Bytes>(4, Bytes(16, 0)));
    // Far more compressed data than a frame of 4x4 pixels can need.
    for (int i = 0; i < 4; ++i)
        overflowing.chunk("IDAT", Bytes(100, 0x55));

    const auto animated = [&](uint32_t frameCount, uint32_t w, uint32_t h, uint32_t x, uint32_t y, int controls) {
        PngWriter png = withHeader(4, 4, 8, 6);
        png.actl(frameCount, 0);
        for (int i = 0; i < controls; ++i)
            png.fctl(w, h, x, y, 1, 1, 0, 0).idat(std::vector<Bytes>(h, Bytes(w * 4, 9)));
        return png.iend().bytes();
    };
    PngWriter withoutAnimation = withHeader(4, 4, 8, 6);
    withoutAnimation.fctl(4, 4, 0, 0, 1, 1, 0, 0).idat(std::vector<Bytes>(4, Bytes(16, 0))).iend();
    PngWriter shortControl = withHeader(4, 4, 8, 6);
    shortControl.actl(1, 0).chunk("fcTL", Bytes(25, 0)).iend();
    PngWriter shortAnimation = withHeader(4, 4, 8, 6);
    shortAnimation.chunk("acTL", Bytes(7, 0)).iend();
    PngWriter shortFrameData = withHeader(4, 4, 8, 6);
    shortFrameData.chunk("fdAT", Bytes(3, 0)).iend();
    // The second acTL would leave a frame control already read beside fewer delays.
    PngWriter secondAnimation = withHeader(1, 1, 8, 6);
    secondAnimation.actl(2, 0).fctl(1, 1, 0, 0, 1, 10, 0, 0).actl(0, 0).idat({{1, 2, 3, 4}}).iend();
    // Canvas and inflated rows just under the limit each, over it together; the data inflates to nothing.
    PngWriter hugeRows = withHeader(11585, 11585, 8, 6);
    hugeRows.chunk("IDAT", PngWriter::deflate({})).iend();
    const auto tinyCanvas = [&](uint32_t frameCount) {
        PngWriter png = withHeader(1, 1, 8, 6);
        return png.actl(frameCount, 0).chunk("IDAT", PngWriter::deflate({})).iend().bytes();
    };

    const struct
    {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"signature only", Bytes(valid.begin(), valid.begin() + 8)},
        {"bad signature", badSignature},
        {"IHDR of 12 bytes", shortHeader.bytes()},
        {"first chunk not IHDR", notHeader.bytes()},
        {"zero width", withHeader(0, 4, 8, 6).iend().bytes()},
        {"width past the cap", withHeader(kApngMaxDimension + 1, 1, 8, 6).iend().bytes()},
        {"30000 x 30000 pixels", withHeader(30000, 30000, 8, 6).iend().bytes()},
        {"RGB of depth 4", withHeader(1, 1, 4, 2).iend().bytes()},
        {"palette of depth 16", withHeader(1, 1, 16, 3).iend().bytes()},
        {"colour type 5", withHeader(1, 1, 8, 5).iend().bytes()},
        {"interlace method 2", withHeader(1, 1, 8, 6, 2).iend().bytes()},
        {"chunk cut short", truncated},
        {"compressed data past the frame's bound", overflowing.iend().bytes()},
        {"region past the right edge", animated(1, 3, 4, 2, 0, 1)},
        {"region past the bottom", animated(1, 4, 1, 0, 4, 1)},
        {"region offset that wraps", animated(1, 4, 4, 0xffffffffu, 0, 1)},
        {"empty region", animated(1, 0, 4, 0, 0, 1)},
        {"more frame controls than frames", animated(2, 4, 4, 0, 0, 3)},
        {"frame controls without acTL", withoutAnimation.bytes()},
        {"a billion frames", animated(1000000000, 4, 4, 0, 0, 1)},
        {"100,000,000 frames of one pixel", tinyCanvas(100000000)},
        {"one frame past the cap", tinyCanvas(kApngMaxFrames + 1)},
        {"a second acTL", secondAnimation.bytes()},
        {"11585 x 11585 pixels with their inflated rows", hugeRows.bytes()},
        {"fcTL of 25 bytes", shortControl.bytes()},
        {"acTL of 7 bytes", shortAnimation.bytes()},
        {"fdAT of 3 bytes", shortFrameData.bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApngFrames frames;
        EXPECT_EQ(decodeApng(c.file.data(), c.file.size(), frames), -1);
        EXPECT_TRUE(frames.pixels.empty());
        EXPECT_TRUE(frames.delays.empty());
    }
    // The same layouts within the limits decode.
    EXPECT_EQ(decode(animated(2, 4, 4, 0, 0, 2)).frameControls, 2u);
    EXPECT_EQ(decode(tinyCanvas(kApngMaxFrames)).slotCount(), kApngMaxFrames + 1);
}

void appendToBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

/// The reference library's Adam7-interlaced file of 8-bit rows of the given colour type.
Bytes interlacedByLibpng(const Bytes& pixels, uint32_t width, uint32_t height, int colourType, int channels)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendToBytes, nullptr);
    png_set_IHDR(png, info, width, height, 8, colourType, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(pixels.data() + size_t(y) * width * size_t(channels));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(ApngDecoderTest, InterlacedFilesDecodeToTheSamePixels)
{
    // Sizes where some passes are empty (1x1, 3x2) and where every pass has several rows.
    for (const auto& [width, height] : {std::pair{1u, 1u}, {3u, 2u}, {13u, 11u}, {40u, 33u}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Bytes rgba(size_t(width) * height * 4), rgb;
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = uint8_t(i * 37 + i / 7);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i + 3] = rgba[i + 3] | 1; // never fully transparent, so the RGB check below holds too
            rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
        }
        const Bytes rgbaFile = interlacedByLibpng(rgba, width, height, PNG_COLOR_TYPE_RGBA, 4);
        ASSERT_FALSE(rgbaFile.empty());
        EXPECT_EQ(decode(rgbaFile).pixels, rgba);

        Bytes opaque = rgba;
        for (size_t i = 3; i < opaque.size(); i += 4)
            opaque[i] = 255;
        EXPECT_EQ(decode(interlacedByLibpng(rgb, width, height, PNG_COLOR_TYPE_RGB, 3)).pixels, opaque);
    }
}

/// Whether the file decodes within `maxBytes`; a refusal must leave nothing behind.
bool decodesWithin(const Bytes& file, size_t maxBytes)
{
    ApngFrames frames;
    if (decodeApng(file.data(), file.size(), frames, maxBytes) == 0)
        return true;
    EXPECT_TRUE(frames.pixels.empty() && frames.delays.empty()) << maxBytes;
    return false;
}

/// The smallest limit under which the file decodes (decoding is monotonic in the limit).
size_t smallestLimit(const Bytes& file)
{
    size_t low = 0, high = size_t(64) << 20;
    while (low + 1 < high) {
        const size_t middle = low + (high - low) / 2;
        (decodesWithin(file, middle) ? high : low) = middle;
    }
    return high;
}

TEST(ApngDecoderTest, TheByteLimitCountsEveryBufferAndEveryFrame)
{
    // A still picture needs its slot, its inflated rows and the inflater's state with its 32 KiB window,
    // which the inflater makes once the data comes in several chunks.
    std::vector<Bytes> rows(64);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < 64 * 4; ++x)
            rows[y].push_back(uint8_t(x * y));
    const Bytes data = PngWriter::deflateRows(rows);
    PngWriter png;
    png.ihdr(64, 64, 8, 6);
    for (size_t at = 0; at < data.size(); at += 64)
        png.chunk("IDAT", Bytes(data.begin() + long(at), data.begin() + long(std::min(at + 64, data.size()))));
    const Bytes still = png.iend().bytes();
    const size_t slot = 64 * 64 * 4, inflatedRows = 64 * (64 * 4 + 1);
    const size_t limit = smallestLimit(still);
    EXPECT_GT(limit, slot + inflatedRows + 32768);
    EXPECT_LT(limit, slot + inflatedRows + 65536) << "nothing is counted twice";
    Bytes expected;
    for (const Bytes& row : rows)
        expected.insert(expected.end(), row.begin(), row.end());
    ApngFrames atTheLimit;
    ASSERT_EQ(decodeApng(still.data(), still.size(), atTheLimit, limit), 0);
    EXPECT_EQ(atTheLimit.pixels, expected);

    // Frames of one pixel are counted at far more than their four bytes.
    const auto frames = [](uint32_t count) {
        PngWriter png;
        png.ihdr(1, 1, 8, 6).actl(count, 0).iend();
        return png.bytes();
    };
    EXPECT_TRUE(decodesWithin(frames(100), size_t(1) << 20));
    EXPECT_FALSE(decodesWithin(frames(1000), size_t(1) << 20));
    EXPECT_GE(smallestLimit(frames(1000)), 1000 * kApngFrameCostBytes);
}

} // namespace
