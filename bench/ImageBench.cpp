// The PNG codec against libpng on the same files: decoding RGBA pictures (libpng's simplified reader,
// which checks CRCs and converts to RGBA like ours) and encoding a screenshot at level 9.
#include "framework/image/Apng.h"

#include <png.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

/// Something like a UI picture or a screenshot: flat panels, gradients, text-like noise and soft edges.
Bytes picture(int width, int height)
{
    Bytes pixels(size_t(width) * height * 4);
    uint32_t noise = 2463534242u;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const int panel = (x / 64 + y / 48) % 4;
            if (panel == 0) {
                p[0] = 30, p[1] = 32, p[2] = 40, p[3] = 255;
            } else if (panel == 1) {
                p[0] = uint8_t(x * 255 / width), p[1] = uint8_t(y * 255 / height), p[2] = 128, p[3] = 255;
            } else if (panel == 2) {
                const bool ink = (noise & 7) == 0;
                p[0] = ink ? 240 : 60, p[1] = ink ? 230 : 60, p[2] = ink ? 200 : 70, p[3] = 255;
            } else {
                p[0] = uint8_t(noise), p[1] = uint8_t(noise >> 8), p[2] = uint8_t(noise >> 16),
                p[3] = uint8_t(128 + (x + y) % 128);
            }
        }
    return pixels;
}

void appendToBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

/// libpng's encoding at a given zlib level, with its default adaptive filtering.
Bytes libpngEncode(const Bytes& pixels, int width, int height, int level)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed");
    }
    png_set_write_fn(png, &out, appendToBytes, nullptr);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels.data() + size_t(y) * width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

/// The same file for both decoders, written by libpng at its default level.
const Bytes& pngFile(int side)
{
    static std::map<int, Bytes> files;
    auto it = files.find(side);
    if (it == files.end())
        it = files.emplace(side, libpngEncode(picture(side, side), side, side, 6)).first;
    return it->second;
}

void BM_DecodeProject(benchmark::State& state)
{
    const Bytes& file = pngFile(int(state.range(0)));
    for (auto _ : state) {
        ApngFrames frames;
        if (decodeApng(file.data(), file.size(), frames) != 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(frames.pixels.data());
        releaseApngFrames(frames);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * state.range(0) * 4);
}

void BM_DecodeLibpngFloor(benchmark::State& state)
{
    const Bytes& file = pngFile(int(state.range(0)));
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        image.format = PNG_FORMAT_RGBA;
        Bytes pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * state.range(0) * 4);
}

const Bytes& screenshot()
{
    static const Bytes pixels = picture(1920, 1080);
    return pixels;
}

void BM_EncodeScreenshotProject(benchmark::State& state)
{
    const Bytes& pixels = screenshot();
    Bytes out;
    for (auto _ : state) {
        encodePng(out, 1920, 1080, 4, pixels.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_out"] = double(out.size());
}

void BM_EncodeScreenshotLibpngFloor(benchmark::State& state)
{
    const Bytes& pixels = screenshot();
    Bytes out;
    for (auto _ : state) {
        out = libpngEncode(pixels, 1920, 1080, 9);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_out"] = double(out.size());
}

} // namespace

BENCHMARK(BM_DecodeProject)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeLibpngFloor)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeScreenshotProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeScreenshotLibpngFloor)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
