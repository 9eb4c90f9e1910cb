// Drawing the world's things, each beside its floor in the same run (project and floor in turn
// within every iteration, see PairedTiming.h):
// - 10,000 item sprites drawn from the sprite atlas through the thing-type drawing, against pushing
//   the same quads (same texture, rectangles and colour) straight into the batcher, and, for scale,
//   against handing them to the painter, which queues them in the batcher; the batcher's draw call is
//   stubbed, so that only the CPU work counts;
// - 500 distinct outfit composites (a colour-masked look with two addon rows), against fetching the
//   same layer sprites from the sprite file and copying their pixels into a picture of the same size.
//   A second floor copies already decoded pixels only.

#include "client/draw/OutfitComposites.h"
#include "client/draw/ThingTypeDrawing.h"
#include "client/draw/ThingTypeTextures.h"
#include "client/world/Outfit.h"
#include "client/world/SpriteManager.h"
#include "client/world/ThingTypeManager.h"

#include "framework/graphics/AtlasManager.h"
#include "framework/graphics/Batcher.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/gl/GlFunctions.h"
#include "framework/image/Image.h"
#include "framework/resources/FileStream.h"
#include "support/DatWriter.h"
#include "support/OffscreenGl.h"
#include "support/SprWriter.h"

#include "PairedTiming.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kItems = 10000;
constexpr int kItemTypes = 64;
constexpr int kComposites = 500;

void noDraw(GLenum, GLsizei, GLenum, const void*) {}

/// A sprite with a trimmed box of its own colour.
std::vector<uint8_t> sprite(int n)
{
    std::vector<uint8_t> rgba(32 * 32 * 4, 0);
    for (int y = n % 5; y < 32; ++y)
        for (int x = n % 3; x < 30; ++x) {
            uint8_t* p = &rgba[size_t(y * 32 + x) * 4];
            p[0] = uint8_t(n * 3), p[1] = uint8_t(n * 7), p[2] = uint8_t(n * 11), p[3] = 255;
        }
    return rgba;
}

/// A mask sprite: the four part colours in stripes.
std::vector<uint8_t> mask()
{
    static const uint8_t parts[4][3] = {{255, 255, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    std::vector<uint8_t> rgba(32 * 32 * 4, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = &rgba[size_t(y * 32 + x) * 4];
            std::memcpy(p, parts[y / 8], 3);
            p[3] = 255;
        }
    return rgba;
}

/// A started device with the batcher's draw call stubbed; 64 item types and one colour-masked look
/// with two addon rows, their phase textures built.
struct Scene
{
    Scene() : gl(800, 600)
    {
        g_graphics.resize({800, 600});
        g_graphics.init();
        g_graphics.resize({800, 600});
        g_gl.glDrawElements = &noDraw;
        g_things.init();

        DatWriter dat;
        SprWriter spr;
        for (int n = 0; n < kItemTypes; ++n) {
            dat.item().group({.sprites = {uint32_t(n + 1)}});
            spr.picture(sprite(n));
        }
        const uint32_t first = kItemTypes + 1;
        // Rows 0 to 2, each the look's layer and its mask.
        dat.creature().group(
            {.layers = 2, .patternY = 3, .sprites = {first, first + 1, first + 2, first + 1, first + 3, first + 1}});
        spr.picture(sprite(1));
        spr.picture(mask());
        spr.picture(sprite(2));
        spr.picture(sprite(3));
        g_things.loadDat(std::make_shared<FileStream>("bench.dat", dat.plain()), "bench.dat");
        g_sprites.loadSpr(std::make_shared<FileStream>("bench.spr", spr.bytes()), "bench.spr");

        for (int n = 0; n < kItemTypes; ++n) {
            const ThingType& type = *g_things.getThingType(uint16_t(100 + n), ThingCategoryItem);
            items.push_back(&type);
            textures.push_back(ThingTypeTextures::getTexture(type, 0, FrameGroupIdle));
            frames.push_back(ThingTypeTextures::findFrame(type, 0, FrameGroupIdle, 0)->rect);
            offsets.push_back(ThingTypeTextures::findFrame(type, 0, FrameGroupIdle, 0)->offset);
        }
        look = g_things.getThingType(1, ThingCategoryCreature).get();
        for (const uint32_t id : {first, first + 1, first + 2, first + 1, first + 3, first + 1})
            lookSprites.push_back(id);
        for (const uint32_t id : lookSprites)
            decoded.push_back(g_sprites.getSpriteImage(id));
    }

    /// The types' textures go while the context still exists.
    ~Scene()
    {
        textures.clear();
        g_outfitComposites.clear();
        g_things.terminate();
        g_sprites.unload();
        g_graphics.terminate();
    }

    static Point destOf(int i) { return {(i * 13) % 760, (i * 7) % 560}; }

    OffscreenGl gl;
    std::vector<const ThingType*> items;
    std::vector<TexturePtr> textures;
    std::vector<Rect> frames;
    std::vector<Point> offsets;
    const ThingType* look = nullptr;
    std::vector<uint32_t> lookSprites;
    std::vector<ImagePtr> decoded;
};

Scene& scene()
{
    static Scene instance;
    return instance;
}

void drawItems(const Scene& s)
{
    g_batcher.enable();
    for (int i = 0; i < kItems; ++i)
        thingdraw::drawThingType(*s.items[size_t(i % kItemTypes)], Scene::destOf(i), 1.0f, 0, 0, 0, 0, 0, nullptr);
    benchmark::DoNotOptimize(g_batcher.getVertices());
    g_batcher.disable();
}

/// The floor: the same quads handed to the batcher directly.
void pushQuads(const Scene& s)
{
    g_batcher.enable();
    for (int i = 0; i < kItems; ++i) {
        const size_t n = size_t(i % kItemTypes);
        g_batcher.addTexturedRect(Rect(Scene::destOf(i) + s.offsets[n], s.frames[n].size()), s.frames[n], s.textures[n],
                                  0xffffffffu);
    }
    benchmark::DoNotOptimize(g_batcher.getVertices());
    g_batcher.disable();
}

/// For scale: the same quads through the painter, which hands them to the batcher.
void paintQuads(const Scene& s)
{
    g_batcher.enable();
    for (int i = 0; i < kItems; ++i) {
        const size_t n = size_t(i % kItemTypes);
        g_painter->drawTexturedRect(Rect(Scene::destOf(i) + s.offsets[n], s.frames[n].size()), s.textures[n],
                                    s.frames[n]);
    }
    benchmark::DoNotOptimize(g_batcher.getVertices());
    g_batcher.disable();
}

OutfitColors colorsOf(int i)
{
    return {getOutfitColor(i % 133), getOutfitColor(i / 133), getOutfitColor(7), getOutfitColor(9)};
}

void buildComposites(const Scene& s)
{
    for (int i = 0; i < kComposites; ++i) {
        const auto image = getOutfitCompositeImage(*s.look, FrameGroupIdle, 0, 3, 0, 0, colorsOf(i));
        benchmark::DoNotOptimize(image->getPixelData());
    }
}

/// The floor: each composite's layer sprites fetched from the sprite file and copied into a picture.
void copyLayerPixels(const Scene& s)
{
    for (int i = 0; i < kComposites; ++i) {
        auto image = std::make_shared<Image>(Size(32, 32));
        for (const uint32_t id : s.lookSprites) {
            const ImagePtr layer = g_sprites.getSpriteImage(id);
            std::memcpy(image->getPixelData(), layer->getPixelData(), layer->getPixels().size());
        }
        benchmark::DoNotOptimize(image->getPixelData());
    }
}

/// The second floor: the pixels already decoded, only copied.
void copyDecodedPixels(const Scene& s)
{
    for (int i = 0; i < kComposites; ++i) {
        auto image = std::make_shared<Image>(Size(32, 32));
        for (const ImagePtr& layer : s.decoded)
            std::memcpy(image->getPixelData(), layer->getPixelData(), layer->getPixels().size());
        benchmark::DoNotOptimize(image->getPixelData());
    }
}

void BM_DrawItems(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state)
        drawItems(s);
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_DrawItems)->Unit(benchmark::kMillisecond);

void BM_PairedItems(benchmark::State& state)
{
    Scene& s = scene();
    double project = 0, floor = 0, painter = 0;
    for (auto _ : state) {
        project += timed([&] { drawItems(s); });
        floor += timed([&] { pushQuads(s); });
        painter += timed([&] { paintQuads(s); });
    }
    const double quads = double(state.iterations()) * kItems;
    state.counters["draw_ns_per_item"] = project / quads;
    state.counters["batcher_ns_per_quad"] = floor / quads;
    state.counters["painter_ns_per_quad"] = painter / quads;
    state.counters["ratio"] = project / floor;
    state.counters["ratio_to_painter"] = project / painter;
    state.counters["painter_ratio"] = painter / floor;
}
BENCHMARK(BM_PairedItems)->Unit(benchmark::kMillisecond);

void BM_PairedComposites(benchmark::State& state)
{
    Scene& s = scene();
    double project = 0, floor = 0, decodedFloor = 0;
    for (auto _ : state) {
        project += timed([&] { buildComposites(s); });
        floor += timed([&] { copyLayerPixels(s); });
        decodedFloor += timed([&] { copyDecodedPixels(s); });
    }
    const double count = double(state.iterations()) * kComposites;
    state.counters["composite_us"] = project / count / 1000.0;
    state.counters["copy_us"] = floor / count / 1000.0;
    state.counters["ratio"] = project / floor;
    state.counters["ratio_to_decoded_copy"] = project / decodedFloor;
}
BENCHMARK(BM_PairedComposites)->Unit(benchmark::kMillisecond);

/// Composites through the cache into the outfit atlas: composing, key and upload, 500 new ones a run.
void BM_CompositesIntoTheAtlas(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        state.PauseTiming();
        g_outfitComposites.clear();
        g_atlases.getOutfitAtlas()->clear();
        state.ResumeTiming();
        for (int i = 0; i < kComposites; ++i) {
            const AtlasRegion* region =
                g_outfitComposites.getOutfitComposite(s.look, FrameGroupIdle, 0, 3, 0, 0, colorsOf(i));
            benchmark::DoNotOptimize(region);
        }
    }
    state.SetItemsProcessed(state.iterations() * kComposites);
}
BENCHMARK(BM_CompositesIntoTheAtlas)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
