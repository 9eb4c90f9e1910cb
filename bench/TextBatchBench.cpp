// The batcher's CPU side and text wrapping, each beside its floor in the same run:
// - 100,000 quads of one atlas page queued through the batcher (the draw call stubbed out, so that only
//   the CPU work counts) against writing the same 24-byte vertices into a preallocated array;
// - wrapping 10 KB of text against a single pass over its bytes that sums the glyph advances.

#include "framework/graphics/AtlasRegion.h"
#include "framework/graphics/Batcher.h"
#include "framework/graphics/BitmapFont.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/gl/GlFunctions.h"
#include "support/OffscreenGl.h"

#include "PairedTiming.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kQuads = 100000;

void noDraw(GLenum, GLsizei, GLenum, const void*) {}

/// A started device with the batcher's draw call stubbed, and a picture that lives in an atlas page.
struct Device
{
    Device() : gl(64, 64)
    {
        g_graphics.resize({64, 64});
        g_graphics.init();
        page = std::make_shared<Texture>(Size(1024, 1024));
        region.texture = page;
        region.rect = Rect(64, 128, 32, 32);
        picture = std::make_shared<Texture>();
        picture->setAtlasRegion(AtlasRegionHandle(&region, generation));
        g_gl.glDrawElements = &noDraw;
    }

    OffscreenGl gl;
    TexturePtr page;
    AtlasRegion region;
    std::shared_ptr<const AtlasGeneration> generation = std::make_shared<AtlasGeneration>();
    TexturePtr picture;
};

Device& device()
{
    static Device instance;
    return instance;
}

Rect rectAt(int i)
{
    return Rect((i * 13) % 800, (i * 7) % 600, 32, 32);
}

/// One batching scope of every quad.
void queueBatcherQuads(const Device& d)
{
    g_batcher.enable();
    for (int i = 0; i < kQuads; ++i)
        g_batcher.addTexturedRect(rectAt(i), Rect(0, 0, 32, 32), d.picture, 0xffffffffu);
    benchmark::DoNotOptimize(g_batcher.getVertices());
    g_batcher.disable();
}

void BM_BatcherQuads(benchmark::State& state)
{
    Device& d = device();
    for (auto _ : state)
        queueBatcherQuads(d);
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_BatcherQuads)->Unit(benchmark::kMillisecond);

/// The floor: the same four vertices per quad, written into an array allocated once.
void writeFloorQuads(Batcher::Vertex* out)
{
    const float inv = 1.0f / 1024.0f;
    const float u1 = 64 * inv, v1 = 128 * inv, u2 = 96 * inv, v2 = 160 * inv;
    for (int i = 0; i < kQuads; ++i) {
        const Rect r = rectAt(i);
        const float l = float(r.left()), t = float(r.top()), rr = float(r.right() + 1), b = float(r.bottom() + 1);
        out[0] = {l, t, u1, v1, 0xffffffffu, 0};
        out[1] = {rr, t, u2, v1, 0xffffffffu, 0};
        out[2] = {l, b, u1, v2, 0xffffffffu, 0};
        out[3] = {rr, b, u2, v2, 0xffffffffu, 0};
        out += 4;
    }
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
}

void BM_FloorQuadArray(benchmark::State& state)
{
    std::vector<Batcher::Vertex> vertices(size_t(kQuads) * 4);
    for (auto _ : state)
        writeFloorQuads(vertices.data());
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_FloorQuadArray)->Unit(benchmark::kMillisecond);

/// A font of 8-pixel cells with advances from 3 to 7, and 10 KB of words of 1 to 12 letters with a
/// few very long ones.
struct TextFixture
{
    TextFixture() : font("bench")
    {
        font.setupGlyphs(Size(8, 8), Size(128, 112), 8, 32, 0, Size(1, 0), 3, 5, nullptr);
        std::mt19937 random(7);
        while (text.size() < 10240) {
            const int length = random() % 50 == 0 ? 200 : 1 + int(random() % 12);
            for (int i = 0; i < length; ++i)
                text.push_back(char('a' + random() % 26));
            text.push_back(' ');
        }
    }
    BitmapFont font;
    std::string text;
};

TextFixture& textFixture()
{
    static TextFixture instance;
    return instance;
}

void BM_WrapText10K(benchmark::State& state)
{
    TextFixture& f = textFixture();
    for (auto _ : state) {
        std::string wrapped = f.font.wrapText(f.text, 300);
        benchmark::DoNotOptimize(wrapped.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(f.text.size()));
}
BENCHMARK(BM_WrapText10K)->Unit(benchmark::kMicrosecond);

/// As the text widgets wrap marked-up text: with the list of source indexes.
void BM_WrapText10KWithIndexes(benchmark::State& state)
{
    TextFixture& f = textFixture();
    std::vector<int> indexes;
    for (auto _ : state) {
        std::string wrapped = f.font.wrapText(f.text, 300, &indexes);
        benchmark::DoNotOptimize(wrapped.data());
        benchmark::DoNotOptimize(indexes.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(f.text.size()));
}
BENCHMARK(BM_WrapText10KWithIndexes)->Unit(benchmark::kMicrosecond);

/// The floor: one pass over the bytes that sums their advances and counts the spaces.
void floorTextPass(const TextFixture& f)
{
    const Size* sizes = f.font.getGlyphsSize();
    int width = 0, spaces = 0;
    for (const char c : f.text) {
        width += sizes[uint8_t(c)].width();
        spaces += c == ' ';
    }
    benchmark::DoNotOptimize(width);
    benchmark::DoNotOptimize(spaces);
}

void BM_FloorTextPass(benchmark::State& state)
{
    TextFixture& f = textFixture();
    for (auto _ : state)
        floorTextPass(f);
    state.SetBytesProcessed(state.iterations() * int64_t(f.text.size()));
}
BENCHMARK(BM_FloorTextPass)->Unit(benchmark::kMicrosecond);

// Project and floor in turn within each iteration, with their ratio.

void BM_PairedQuads(benchmark::State& state)
{
    Device& d = device();
    std::vector<Batcher::Vertex> vertices(size_t(kQuads) * 4);
    double project = 0, floor = 0;
    for (auto _ : state) {
        project += timed([&] { queueBatcherQuads(d); });
        floor += timed([&] { writeFloorQuads(vertices.data()); });
    }
    const double quads = static_cast<double>(state.iterations()) * kQuads;
    state.counters["batcher_ns_per_quad"] = project / quads;
    state.counters["floor_ns_per_quad"] = floor / quads;
    state.counters["ratio"] = project / floor;
}
BENCHMARK(BM_PairedQuads)->Unit(benchmark::kMillisecond);

void BM_PairedWrap(benchmark::State& state)
{
    TextFixture& f = textFixture();
    std::vector<int> indexes;
    double project = 0, withIndexes = 0, floor = 0;
    for (auto _ : state) {
        project += timed([&] {
            std::string wrapped = f.font.wrapText(f.text, 300);
            benchmark::DoNotOptimize(wrapped.data());
        });
        withIndexes += timed([&] {
            std::string wrapped = f.font.wrapText(f.text, 300, &indexes);
            benchmark::DoNotOptimize(wrapped.data());
        });
        floor += timed([&] { floorTextPass(f); });
    }
    state.counters["wrap_us"] = project / 1000.0 / double(state.iterations());
    state.counters["floor_us"] = floor / 1000.0 / double(state.iterations());
    state.counters["ratio"] = project / floor;
    state.counters["ratio_with_indexes"] = withIndexes / floor;
}
BENCHMARK(BM_PairedWrap)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
