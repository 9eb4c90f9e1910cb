// The map view's share of a frame that does not depend on the drawing of things, on the offscreen
// context of the tests: a full scan of the cache of visible tiles for the full default view of the map
// benchmarks (15 x 11 squares shown, 18 x 14 drawn, 8 floors, 20 creatures; see MapScene.h), and the
// light map of that view at full tile size with one light per creature.

#include "client/views/LightView.h"
#include "client/world/Map.h"

#include "framework/graphics/Graphics.h"

#include "support/OffscreenGl.h"

#include "MapScene.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kCreatures = 20;

void BM_VisibleTilesRebuild(benchmark::State& state)
{
    OffscreenGl gl(800, 600);
    g_graphics.resize({800, 600});
    g_graphics.init();
    {
        MapScene scene;
        const MapViewPtr& view = scene.view();
        size_t tiles = 0;
        for (auto _ : state) {
            view->requestVisibleTilesCacheUpdate();
            view->updateVisibleTiles();
            tiles = 0;
            for (int z = 0; z < Map::kFloors; ++z)
                tiles += view->getVisibleTiles(z).size();
            benchmark::DoNotOptimize(tiles);
        }
        state.counters["tiles"] = double(tiles);
        state.counters["creatures"] = double(view->getVisibleCreatures().size());
    }
    g_graphics.terminate();
}

void BM_LightMap(benchmark::State& state)
{
    OffscreenGl gl(800, 600);
    g_graphics.resize({800, 600});
    g_graphics.init();
    {
        LightView lights;
        lights.resize({576, 448}, 32);
        lights.setGlobalLight({40, 215});
        for (auto _ : state) {
            lights.reset();
            for (int i = 0; i < kCreatures; ++i)
                lights.addLightSource({(i % 5) * 100 + 60, (i / 5) * 100 + 60}, 1.0f, {6, 215});
            lights.draw();
            lights.drawToScreen(Rect(0, 0, 480, 352), Rect(32, 32, 480, 352));
            gl.finish();
        }
    }
    g_graphics.terminate();
}

} // namespace

BENCHMARK(BM_VisibleTilesRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LightMap)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
