// One frame of a full default map view (15 x 11 squares shown, 18 x 14 drawn, 8 floors with a ground, a
// border and an item on every square, 20 creatures with health bars, names and lights, a dark ambient
// light), beside its floor in the same run (see PairedTiming.h): the very quads the frame handed to the
// batcher, captured once, pushed into it again. GL's draw calls and clears are stubbed, so that only
// the CPU work counts; the frame's extra work (frame buffers, the light map, the blit) stays in it.

#include "framework/graphics/Batcher.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/gl/GlFunctions.h"
#include "support/OffscreenGl.h"

#include "MapScene.h"
#include "PairedTiming.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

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
        map = std::make_unique<MapScene>();

        // Once to make the textures, composites and texts, once to capture what the batcher drew.
        map->frame();
        g_capturing = true;
        map->frame();
        g_capturing = false;
        quads = std::move(g_captured);
    }

    ~Scene()
    {
        quads.clear();
        map.reset();
        g_graphics.terminate();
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
    std::unique_ptr<MapScene> map;
    std::vector<Quad> quads;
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
    s.map->view()->setDrawLights(state.range(0) != 0);
    double project = 0, floor = 0;
    int projectCalls = 0, floorCalls = 0, projectQuads = 0;
    for (auto _ : state) {
        const int calls = g_graphics.getDrawCalls();
        const int quads = g_graphics.getQuads();
        project += timed([&] { s.map->frame(); });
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
