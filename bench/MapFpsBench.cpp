// The frames per second of a real window under an X server of its own (Mesa's software rasteriser)
// showing the full default map view (see MapScene.h), beside clearing and swapping alone for the same
// time in the same run; "ratio" is the clear-and-swap rate over the map's, how many times slower the map
// makes a frame. Each frame is whole: the window's events, a clear, the view, the swap.

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/gl/GlFunctions.h"
#include "framework/util/color.h"
#include "framework/window/PlatformWindow.h"
#include "support/PumpUntil.h"
#include "support/XvfbServer.h"

#include "MapScene.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>

namespace {

const Size kWindowSize(800, 600);

/// A shown window with its GL context under its own X server, the graphics set up for it.
struct ShownWindow
{
    ShownWindow()
    {
        g_window.init();
        g_window.setVerticalSync(false);
        g_window.resize(kWindowSize);
        g_window.show();
        shown = pumpUntil([] { g_window.poll(); },
                          [] { return g_window.isVisible() && g_window.getSize() == kWindowSize; });
        g_graphics.init();
        g_graphics.resize(g_window.getSize());
    }

    ~ShownWindow()
    {
        g_graphics.terminate();
        g_window.terminate();
    }

    XvfbServer xvfb;
    bool shown = false;
};

struct Run
{
    int frames = 0;
    double seconds = 0;
    int drawCalls = 0;
};

/// Whole frames of `draw` for at least `seconds`, each polled, drawn, swapped; timed until the GL has
/// finished the last one.
Run presentFrames(double seconds, const std::function<void()>& draw)
{
    using Clock = std::chrono::steady_clock;
    Run run;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    do {
        g_window.poll();
        g_graphics.beginFrame();
        g_painter->clear(Color::alpha);
        draw();
        g_window.swapBuffers();
        run.drawCalls += g_graphics.getDrawCalls();
        g_graphics.endFrame();
        ++run.frames;
    } while (Clock::now() < end);
    g_gl.glFinish();
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

/// Argument: the seconds each loop runs.
void BM_MapFps(benchmark::State& state)
{
    const double seconds = double(state.range(0));
    ShownWindow window;
    if (!window.shown) {
        state.SkipWithError("the window did not show");
        return;
    }
    MapScene scene;
    // Once to make the textures, composites and texts.
    presentFrames(0, [&] { scene.frame(); });

    Run map, clear;
    for (auto _ : state) {
        map = presentFrames(seconds, [&] { scene.frame(); });
        clear = presentFrames(seconds, [] {});
    }
    const double mapFps = map.frames / map.seconds;
    const double clearFps = clear.frames / clear.seconds;
    state.counters["map_fps"] = mapFps;
    state.counters["clear_swap_fps"] = clearFps;
    state.counters["ratio"] = clearFps / mapFps;
    state.counters["map_frames"] = map.frames;
    state.counters["clear_swap_frames"] = clear.frames;
    state.counters["draw_calls_per_map_frame"] = double(map.drawCalls) / map.frames;
    state.SetLabel(g_window.getPlatformType() + ", " + g_graphics.getRenderer());
}
BENCHMARK(BM_MapFps)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
