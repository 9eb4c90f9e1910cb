// Frames of a full default map view in play (see MapScene.h), each beside its floor in the same run
// (see PairedTiming.h): the very quads that frame handed to the batcher, captured while it drew, pushed
// into the batcher alone. GL's draw calls and clears are stubbed, so that only the CPU work counts; the
// frame's extra work (frame buffers, the light map, the blit) stays in it. The capture's own time is
// taken out of the frame's.
//
// - BM_PairedMapFrame: a frame while nothing moves; the floors keep their pictures.
// - BM_PairedStepFrame: the frame right after a step of the followed creature, which walks its round
//   at 60 frames a second while four others wander in view.
// - BM_PairedOtherCreatureStep: a frame in which a wanderer takes a step, the followed creature at rest.
// - BM_PairedWalkMean: every frame of a round of 22 steps of the followed creature, the others wandering.
// Argument 1: with the light map; 0: without.

#include "framework/graphics/Batcher.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/gl/GlFunctions.h"
#include "support/OffscreenGl.h"

#include "MapScene.h"
#include "PairedTiming.h"

#include <array>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>
#include <x86intrin.h>

namespace {

/// A quad as the batcher drew it: where, what part of which texture, in what colour.
struct Quad
{
    RectF dest;
    Rect src;
    TexturePtr texture;
    uint32_t color = 0;
};

/// A quad as the capture keeps it while the frame is timed: the corners of its rectangle and of its
/// texture coordinates, its colour, and its texture by index into `g_capturedTextures`.
struct RawQuad
{
    float x1, y1, x2, y2;
    float u1, v1, u2, v2;
    uint32_t color;
    uint32_t texture;
};

bool g_capturing = false;
std::vector<RawQuad> g_captured;
std::vector<TexturePtr> g_capturedTextures;
/// Time stamp counter ticks the captures took, to be taken out of the frame's time: the counter costs
/// next to nothing to read, where the thread's CPU clock is a system call.
uint64_t g_captureTicks = 0;

/// Nanoseconds per tick of the time stamp counter, measured against the thread's CPU clock.
double nanosecondsPerTick()
{
    static const double rate = [] {
        const uint64_t ticks = __rdtsc();
        const double nanoseconds = timed([] {
            volatile uint64_t sink = 0;
            for (uint64_t i = 0; i < 50'000'000; ++i)
                sink = sink + i;
        });
        return nanoseconds / double(__rdtsc() - ticks);
    }();
    return rate;
}

/// The batcher's draw call: nothing reaches GL; while capturing, the quads of the batch are kept.
void drawElements(GLenum, GLsizei, GLenum, const void*)
{
    if (!g_capturing)
        return;
    const uint64_t start = __rdtsc();
    // The batch's slots, as indexes into the captured textures.
    std::array<uint32_t, Batcher::kMaxSlots> textures{};
    for (int slot = 0; slot < Batcher::kMaxSlots; ++slot) {
        textures[size_t(slot)] = uint32_t(g_capturedTextures.size());
        g_capturedTextures.push_back(g_batcher.getSlotTexture(slot));
    }
    const Batcher::Vertex* vertices = g_batcher.getVertices();
    for (int i = 0; i + 3 < g_batcher.getVertexCount(); i += 4) {
        const Batcher::Vertex& first = vertices[i];
        const Batcher::Vertex& last = vertices[i + 3];
        g_captured.push_back({first.x, first.y, last.x, last.y, first.u, first.v, last.u, last.v, first.color,
                              textures[size_t(first.slot)]});
    }
    g_captureTicks += __rdtsc() - start;
}

/// The captured quads, ready for the batcher.
std::vector<Quad> capturedQuads()
{
    std::vector<Quad> quads;
    quads.reserve(g_captured.size());
    for (const RawQuad& raw : g_captured) {
        const TexturePtr& texture = g_capturedTextures[raw.texture];
        const float w = float(texture->getWidth()), h = float(texture->getHeight());
        const Rect src(Point(int(raw.u1 * w + 0.5f), int(raw.v1 * h + 0.5f)),
                       Point(int(raw.u2 * w + 0.5f) - 1, int(raw.v2 * h + 0.5f) - 1));
        quads.push_back({RectF(raw.x1, raw.y1, raw.x2 - raw.x1, raw.y2 - raw.y1), src, texture, raw.color});
    }
    return quads;
}
void drawArrays(GLenum, GLint, GLsizei) {}
void clear(GLbitfield) {}

/// A wanderer steps every this many frames, each at its own frame of the cycle: after its step is over,
/// a diagonal one too, as the server paces a creature.
constexpr int kWanderCycle = 60;

/// What the timed frames of a benchmark took, summed.
struct Timing
{
    double frame = 0;
    double floor = 0;
    double quads = 0;
    int frames = 0;

    void report(benchmark::State& state) const
    {
        state.counters["frame_us"] = frame / frames / 1000.0;
        state.counters["batcher_us"] = floor / frames / 1000.0;
        state.counters["ratio"] = frame / floor;
        state.counters["quads_per_frame"] = quads / frames;
        state.counters["frames_per_iteration"] = double(frames) / double(state.iterations());
    }
};

struct Scene
{
    Scene() : gl(800, 600)
    {
        nanosecondsPerTick();
        g_captured.reserve(1 << 16);
        g_graphics.resize({800, 600});
        g_graphics.init();
        g_graphics.resize({800, 600});
        g_gl.glDrawElements = &drawElements;
        g_gl.glDrawArrays = &drawArrays;
        g_gl.glClear = &clear;
        map = std::make_unique<MapScene>();
    }

    ~Scene()
    {
        g_captured.clear();
        g_capturedTextures.clear();
        map.reset();
        g_graphics.terminate();
    }

    /// What a frame of the main loop brought.
    struct Steps
    {
        bool followed = false;
        bool wanderer = false;
    };

    /// One frame of the main loop: the clock moves on, the followed creature takes its next step when
    /// `walk` and its last step is over, a wanderer steps at its frame of the cycle when `wander`, and
    /// the map is drawn; timed into `timing` when `timeIt` says so for the steps taken.
    template <typename TimeIt> Steps tick(bool walk, bool wander, TimeIt&& timeIt, Timing& timing)
    {
        map->advance();
        Steps steps;
        if (walk && !map->isFollowedWalking()) {
            map->stepFollowed();
            steps.followed = true;
        }
        for (int i = 0; wander && i < MapScene::kWanderers; ++i) {
            if ((frameCount + i * 11) % kWanderCycle == 0) {
                map->stepWanderer(i);
                steps.wanderer = true;
            }
        }
        ++frameCount;
        if (timeIt(steps))
            timeDraw(timing);
        else
            map->draw();
        return steps;
    }

    /// Draws a frame, timed, capturing its quads; then pushes them through the batcher alone, timed.
    void timeDraw(Timing& timing)
    {
        g_captured.clear();
        g_capturedTextures.clear();
        g_captureTicks = 0;
        g_capturing = true;
        const double frame = timed([&] { map->draw(); });
        g_capturing = false;
        const std::vector<Quad> quads = capturedQuads();
        const double floor = timed([&] {
            g_batcher.enable();
            for (const Quad& quad : quads)
                g_batcher.addTexturedRect(quad.dest, quad.src, quad.texture, quad.color);
            Painter::flushBatch();
            g_batcher.disable();
        });
        timing.frame += frame - double(g_captureTicks) * nanosecondsPerTick();
        timing.floor += floor;
        timing.quads += double(quads.size());
        ++timing.frames;
    }

    /// Frames until nobody walks, and two more, so that every floor keeps its picture again.
    void settle()
    {
        Timing untimed;
        const auto never = [](const Steps&) { return false; };
        int still = 0;
        while (still < 3) {
            tick(false, false, never, untimed);
            bool walking = map->isFollowedWalking();
            for (int i = 0; i < MapScene::kWanderers; ++i)
                walking = walking || map->isWandererWalking(i);
            still = walking ? 0 : still + 1;
        }
    }

    OffscreenGl gl;
    std::unique_ptr<MapScene> map;
    int frameCount = 0;
};

Scene& scene()
{
    static Scene instance;
    return instance;
}

/// The scene with the light map on (argument 1) or off (0), every creature at rest and every floor kept.
Scene& sceneFor(const benchmark::State& state)
{
    Scene& s = scene();
    s.map->view()->setDrawLights(state.range(0) != 0);
    s.settle();
    return s;
}

/// Each iteration draws the frames of the main loop until one in which the steps `timeIt` asks for were
/// taken, which is timed; the frames before it are drawn as well, untimed.
template <typename TimeIt> void timeFramesOfSteps(benchmark::State& state, bool walk, TimeIt&& timeIt)
{
    Scene& s = sceneFor(state);
    Timing timing;
    for (auto _ : state) {
        const int before = timing.frames;
        while (timing.frames == before)
            s.tick(walk, true, timeIt, timing);
    }
    timing.report(state);
}

void BM_PairedMapFrame(benchmark::State& state)
{
    Scene& s = sceneFor(state);
    Timing timing;
    for (auto _ : state)
        s.tick(
            false, false, [](const Scene::Steps&) { return true; }, timing);
    timing.report(state);
}
BENCHMARK(BM_PairedMapFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

/// The frame before a step is the last frame of the one before.
void BM_PairedStepFrame(benchmark::State& state)
{
    timeFramesOfSteps(state, true, [](const Scene::Steps& steps) { return steps.followed && !steps.wanderer; });
}
BENCHMARK(BM_PairedStepFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_PairedOtherCreatureStep(benchmark::State& state)
{
    timeFramesOfSteps(state, false, [](const Scene::Steps& steps) { return steps.wanderer; });
}
BENCHMARK(BM_PairedOtherCreatureStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_PairedWalkMean(benchmark::State& state)
{
    Scene& s = sceneFor(state);
    Timing timing;
    const auto always = [](const Scene::Steps&) { return true; };
    // A round: its steps, and the frames to the end of the last one.
    for (auto _ : state) {
        for (int steps = 0; steps < MapScene::roundSteps();)
            steps += s.tick(true, true, always, timing).followed ? 1 : 0;
        while (s.map->isFollowedWalking())
            s.tick(false, true, always, timing);
    }
    timing.report(state);
}
BENCHMARK(BM_PairedWalkMean)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
