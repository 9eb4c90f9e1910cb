// One frame of a full default map view (15 x 11 squares shown, 18 x 14 drawn, 8 floors with a ground, a
// border and an item on every square, 20 creatures with health bars, names and lights, a dark ambient
// light), beside its floor in the same run (see PairedTiming.h): the very quads the frame handed to the
// batcher, captured once, pushed into it again. GL's draw calls and clears are stubbed, so that only
// the CPU work counts; the frame's extra work (frame buffers, the light map, the blit) stays in it.

#include "client/app/FontTextMetrics.h"
#include "client/app/GraphicsWorldPainter.h"
#include "client/draw/OutfitComposites.h"
#include "client/draw/ThingTypeDrawing.h"
#include "client/views/MapView.h"
#include "client/world/Creature.h"
#include "client/world/Item.h"
#include "client/world/Map.h"
#include "client/world/SpriteManager.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/WorldSeams.h"

#include "framework/core/Clock.h"
#include "framework/graphics/Batcher.h"
#include "framework/graphics/FontManager.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/gl/GlFunctions.h"
#include "framework/platform/Platform.h"
#include "framework/resources/FileStream.h"
#include "framework/resources/ResourceManager.h"
#include "support/DatWriter.h"
#include "support/Files.h"
#include "support/FontWriter.h"
#include "support/OffscreenGl.h"
#include "support/SprWriter.h"
#include "support/TempDir.h"

#include "PairedTiming.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <memory>
#include <vector>

namespace {

constexpr int kFloors = 8;
constexpr int kCreatures = 20;
const Position kCamera(1000, 1000, 7);
const Rect kDest(0, 0, 480, 352);

/// A quad as the batcher drew it: where, what part of which texture, in what colour.
struct Quad
{
    RectF dest;
    Rect src;
    TexturePtr texture;
    uint32_t color = 0;
};

bool g_capturing = false;
std::vector<Quad> g_captured;

/// The batcher's draw call: nothing reaches GL; while capturing, the quads of the batch are kept.
void drawElements(GLenum, GLsizei, GLenum, const void*)
{
    if (!g_capturing)
        return;
    const Batcher::Vertex* vertices = g_batcher.getVertices();
    for (int i = 0; i + 3 < g_batcher.getVertexCount(); i += 4) {
        const Batcher::Vertex& first = vertices[i];
        const Batcher::Vertex& last = vertices[i + 3];
        const TexturePtr& texture = g_batcher.getSlotTexture(int(first.slot));
        const float w = float(texture->getWidth()), h = float(texture->getHeight());
        const Rect src(Point(int(first.u * w + 0.5f), int(first.v * h + 0.5f)),
                       Point(int(last.u * w + 0.5f) - 1, int(last.v * h + 0.5f) - 1));
        g_captured.push_back({RectF(first.x, first.y, last.x - first.x, last.y - first.y), src, texture, first.color});
    }
}
void drawArrays(GLenum, GLint, GLsizei) {}
void clear(GLbitfield) {}

std::vector<uint8_t> box(int x1, int y1, int x2, int y2, uint8_t grey)
{
    std::vector<uint8_t> rgba(32 * 32 * 4, 0);
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            uint8_t* p = &rgba[size_t(y * 32 + x) * 4];
            p[0] = p[1] = p[2] = grey;
            p[3] = 255;
        }
    return rgba;
}

struct Scene
{
    Scene() : gl(800, 600)
    {
        g_graphics.resize({800, 600});
        g_graphics.init();
        g_graphics.resize({800, 600});
        g_gl.glDrawElements = &drawElements;
        g_gl.glDrawArrays = &drawArrays;
        g_gl.glClear = &clear;
        g_clock = Clock([this] { return m_now; });
        g_resources.init(g_platform.getProgramFile(), "velmora");
        g_resources.addSearchPath(temp.path().string());
        const std::vector<uint8_t> sheet = FontWriter::glyphSheetPng();
        writeFile(temp.path() / "fonts" / "sheet.png", std::string(sheet.begin(), sheet.end()));
        writeFile(temp.path() / "fonts" / "names.qvfont", FontWriter::description("verdana-11px-rounded", "sheet"));
        g_fonts.importFont("/fonts/names");

        g_things.init();
        DatWriter dat;
        dat.item().value(ThingAttrGround, 150).group({.sprites = {1}}); // 100
        dat.item().flag(ThingAttrGroundBorder).group({.sprites = {2}}); // 101
        dat.item().group({.sprites = {3}});                             // 102
        dat.creature().group({.patternX = 4, .sprites = {4, 4, 4, 4}});
        SprWriter spr;
        spr.picture(box(0, 0, 31, 31, 90));
        spr.picture(box(0, 26, 31, 31, 160));
        spr.picture(box(10, 10, 21, 21, 220));
        spr.picture(box(4, 2, 27, 31, 250));
        g_things.loadDat(std::make_shared<FileStream>("bench.dat", dat.plain()), "bench.dat");
        g_sprites.loadSpr(std::make_shared<FileStream>("bench.spr", spr.bytes()), "bench.spr");
        world::setPainter(&painter);
        world::setTextMetrics(&metrics);
        thingdraw::setLightSink(&painter);

        g_map.init();
        g_map.setLight({40, 215});
        view = std::make_shared<MapView>();
        g_map.setMapView(view);
        fillMap();
        view->setCameraPosition(kCamera);
        view->setDrawHigherFloors(true);
        view->lockVisibleFloor(kCamera.z - kFloors + 1);
        view->setDrawLights(true);

        // Once to make the textures, composites and texts, once to capture what the batcher drew.
        frame();
        g_capturing = true;
        frame();
        g_capturing = false;
        quads = std::move(g_captured);
    }

    ~Scene()
    {
        quads.clear();
        g_map.setMapView(nullptr);
        view.reset();
        g_map.terminate();
        world::setPainter(nullptr);
        world::setTextMetrics(nullptr);
        thingdraw::setLightSink(nullptr);
        g_outfitComposites.clear();
        g_things.terminate();
        g_sprites.unload();
        g_fonts.terminate();
        g_graphics.terminate();
        g_resources.terminate();
        g_clock = Clock();
    }

    /// Every square the view draws on the camera's floor and the seven above it, seen from the camera:
    /// a ground, a border and an item; 20 creatures around the camera.
    void fillMap()
    {
        const Size draw = view->getDrawDimension();
        const Point centre = view->getVirtualCenterOffset();
        for (int z = kCamera.z; z > kCamera.z - kFloors; --z) {
            const int shift = kCamera.z - z;
            for (int x = 0; x < draw.width(); ++x)
                for (int y = 0; y <= draw.height(); ++y) {
                    const Position position(kCamera.x + x - centre.x + shift, kCamera.y + y - centre.y + shift,
                                            int16_t(z));
                    for (const uint16_t id : {100, 101, 102})
                        g_map.addThing(Item::create(id), position);
                }
        }
        for (int i = 0; i < kCreatures; ++i) {
            auto creature = std::make_shared<Creature>();
            creature->setId(uint32_t(i + 1));
            Outfit outfit;
            outfit.setId(1);
            creature->setOutfit(outfit);
            creature->setName(fmt::format("Creature {:02}", i));
            creature->setHealthPercent(uint8_t(40 + i * 3));
            creature->setLight({4, 215});
            g_map.addCreature(creature);
            g_map.addThing(creature, kCamera.translated(i % 5 - 2, i / 5 - 2));
        }
    }

    /// One frame of the map, as the map widget shows it: the floors, then the blit and what is drawn
    /// over it.
    void frame()
    {
        m_now += 16'000;
        g_clock.update();
        g_batcher.enable();
        view->drawToScreen(kDest);
        Painter::flushBatch();
        g_batcher.disable();
    }

    void floor()
    {
        g_batcher.enable();
        for (const Quad& quad : quads)
            g_batcher.addTexturedRect(quad.dest, quad.src, quad.texture, quad.color);
        Painter::flushBatch();
        g_batcher.disable();
    }

    OffscreenGl gl;
    TempDir temp;
    GraphicsWorldPainter painter;
    FontTextMetrics metrics;
    MapViewPtr view;
    std::vector<Quad> quads;
    int64_t m_now = 1'000'000;
};

Scene& scene()
{
    static Scene instance;
    return instance;
}

/// Argument 1: with the light map; 0: without.
void BM_PairedMapFrame(benchmark::State& state)
{
    Scene& s = scene();
    s.view->setDrawLights(state.range(0) != 0);
    double project = 0, floor = 0;
    int projectCalls = 0, floorCalls = 0, projectQuads = 0;
    for (auto _ : state) {
        const int calls = g_graphics.getDrawCalls();
        const int quads = g_graphics.getQuads();
        project += timed([&] { s.frame(); });
        projectCalls = g_graphics.getDrawCalls() - calls;
        projectQuads = g_graphics.getQuads() - quads;
        floor += timed([&] { s.floor(); });
        floorCalls = g_graphics.getDrawCalls() - calls - projectCalls;
    }
    const double count = double(state.iterations());
    state.counters["frame_us"] = project / count / 1000.0;
    state.counters["batcher_us"] = floor / count / 1000.0;
    state.counters["ratio"] = project / floor;
    state.counters["draw_calls_per_frame"] = projectCalls;
    state.counters["draw_calls_batcher"] = floorCalls;
    state.counters["quads_batched"] = double(s.quads.size());
    state.counters["quads_counted"] = projectQuads;
}
BENCHMARK(BM_PairedMapFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
