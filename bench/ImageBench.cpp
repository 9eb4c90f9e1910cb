// The PNG codec against libpng on the same files, and the whole load of a picture file against libpng
// reading the same file: into an `Image`, and into a texture on the offscreen GL context.
//
// libpng is timed twice in every iteration: with the integrity checks our decoder makes, which verifies
// neither chunk CRCs nor the zlib checksum (the like-for-like floor, `ratio`), and with its own default
// checks (`ratio_checked`). Project and floors run in turn within each iteration (PairedTiming.h).
#include "framework/graphics/Graphics.h"
#include "framework/graphics/TextureManager.h"
#include "framework/graphics/gl/GlFunctions.h"
#include "framework/image/Apng.h"
#include "framework/image/Image.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include "PairedTiming.h"
#include "support/OffscreenGl.h"
#include "support/TempDir.h"

#include <png.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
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

/// Which integrity checks libpng makes: those of our decoder (none), or its own defaults (chunk CRCs and
/// the zlib checksum).
enum class Checks
{
    LikeOurs,
    LibpngDefaults
};

struct MemoryInput
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (length > input->size - input->at)
        png_error(png, "read past the end");
    std::memcpy(out, input->data + input->at, length);
    input->at += length;
}

/// What a straightforward libpng program does: the classic reader, every colour type converted to 8-bit
/// RGBA, rows read into the buffer that `allocate(width, height)` hands out. Reads from `file` when given,
/// else from `memory`.
template <typename Allocate> bool libpngRead(std::FILE* file, MemoryInput* memory, Checks checks, Allocate&& allocate)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (file)
        png_init_io(png, file);
    else
        png_set_read_fn(png, memory, readFromMemory);
    if (checks == Checks::LikeOurs) {
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
        png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    }
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    uint8_t* pixels = allocate(int(width), int(height));
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, pixels + size_t(y) * width * 4, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

/// Times `project()` and `floor(checks)` with each kind of libpng checks in turn within every iteration,
/// and reports the three times and the two ratios.
template <typename Project, typename Floor> void runPaired(benchmark::State& state, Project&& project, Floor&& floor)
{
    double ours = 0, likeOurs = 0, libpngDefaults = 0;
    for (auto _ : state) {
        ours += timed(project);
        likeOurs += timed([&] { floor(Checks::LikeOurs); });
        libpngDefaults += timed([&] { floor(Checks::LibpngDefaults); });
    }
    const double iterations = double(state.iterations());
    state.counters["project_us"] = ours / iterations * 1e-3;
    state.counters["libpng_us"] = likeOurs / iterations * 1e-3;
    state.counters["libpng_checked_us"] = libpngDefaults / iterations * 1e-3;
    state.counters["ratio"] = ours / likeOurs;
    state.counters["ratio_checked"] = ours / libpngDefaults;
}

void BM_Decode(benchmark::State& state)
{
    const Bytes& file = pngFile(int(state.range(0)));
    Bytes pixels;
    const auto intoPixels = [&](int width, int height) {
        pixels.assign(size_t(width) * height * 4, 0);
        return pixels.data();
    };
    runPaired(
        state,
        [&] {
            ApngFrames frames;
            if (decodeApng(file.data(), file.size(), frames) != 0)
                state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(frames.pixels.data());
            releaseApngFrames(frames);
        },
        [&](Checks checks) {
            MemoryInput input{file.data(), file.size()};
            if (!libpngRead(nullptr, &input, checks, intoPixels))
                state.SkipWithError("libpng failed");
            benchmark::DoNotOptimize(pixels.data());
        });
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * state.range(0) * 4);
}

/// The picture files of the user-path benchmarks, in a write directory of their own, and a graphics
/// device on an offscreen surface.
struct Files
{
    Files() : gl(64, 64)
    {
        g_resources.init(g_platform.getProgramFile(), "velmora");
        if (!g_resources.setWriteDir(temp.path().string() + "/"))
            throw std::runtime_error("no write directory");
        for (const int side : {256, 1024}) {
            const Bytes& bytes = pngFile(side);
            std::ofstream(temp.path() / name(side), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        g_graphics.resize({64, 64});
        g_graphics.init();
    }
    ~Files()
    {
        g_graphics.terminate();
        g_resources.terminate();
    }

    static std::string name(int side) { return "picture" + std::to_string(side) + ".png"; }
    std::string systemPath(int side) const { return (temp.path() / name(side)).string(); }

    TempDir temp;
    OffscreenGl gl;
};

Files& files()
{
    static Files instance;
    return instance;
}

/// libpng reading the file from disk into a new `Image`, as a libpng-based loader would.
ImagePtr libpngImage(const std::string& path, Checks checks)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    ImagePtr image;
    const bool read = libpngRead(file, nullptr, checks, [&](int width, int height) {
        image = std::make_shared<Image>(Size(width, height));
        return image->getPixelData();
    });
    std::fclose(file);
    return read ? image : nullptr;
}

void BM_FileToImage(benchmark::State& state)
{
    const int side = int(state.range(0));
    const std::string name = "/" + Files::name(side), path = files().systemPath(side);
    runPaired(
        state,
        [&] {
            const ImagePtr image = Image::loadPNG(name);
            if (!image)
                state.SkipWithError("loadPNG failed");
            benchmark::DoNotOptimize(image.get());
        },
        [&](Checks checks) {
            const ImagePtr image = libpngImage(path, checks);
            if (!image)
                state.SkipWithError("libpng failed");
            benchmark::DoNotOptimize(image.get());
        });
}

/// The floor's texture: what the cache's texture does with the picture, in plain GL calls.
void uploadAndDrop(const Image& image)
{
    GLuint id = 0;
    g_gl.glGenTextures(1, &id);
    g_gl.glBindTexture(GL_TEXTURE_2D, id);
    g_gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.getWidth(), image.getHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      image.getPixels().data());
    g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    g_gl.glDeleteTextures(1, &id);
}

void BM_FileToTexture(benchmark::State& state)
{
    const int side = int(state.range(0));
    const std::string name = "/" + Files::name(side), path = files().systemPath(side);
    runPaired(
        state,
        [&] {
            if (!g_textures.getTexture(name))
                state.SkipWithError("no texture");
            g_textures.clearCache();
        },
        [&](Checks checks) {
            const ImagePtr image = libpngImage(path, checks);
            if (!image)
                state.SkipWithError("libpng failed");
            else
                uploadAndDrop(*image);
        });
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

BENCHMARK(BM_Decode)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FileToImage)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FileToTexture)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeScreenshotProject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeScreenshotLibpngFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
