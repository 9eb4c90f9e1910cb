// The map view's share of a frame that does not depend on the drawing of things, on the offscreen
// context of the tests: the rebuild of the cache of visible tiles for a full default view (15 x 11
// squares shown, 18 x 14 drawn, 8 floors of grounds with 3 things per square, 20 creatures), and the
// light map of that view at full tile size with one light per creature.

#include "client/views/LightView.h"
#include "client/views/MapView.h"
#include "client/world/Creature.h"
#include "client/world/Item.h"
#include "client/world/Map.h"
#include "client/world/ThingTypeManager.h"

#include "framework/core/EventDispatcher.h"
#include "framework/graphics/Graphics.h"
#include "framework/resources/FileStream.h"

#include "support/DatWriter.h"
#include "support/OffscreenGl.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kFloors = 8;
constexpr int kCreatures = 20;
const Position kCamera(1000, 1000, 7);

bool loadTypes()
{
    DatWriter dat;
    dat.item().value(0, 150).group({}); // 100: ground
    dat.item().flag(1).group({});       // 101: border
    dat.item().group({});               // 102: plain
    dat.creature().group({});           // creature type 1
    return g_things.loadDat(std::make_shared<FileStream>("Velmora.dat", dat.plain()), "Velmora.dat");
}

/// Every square the view draws, on the camera's floor and the seven above it, each seen from the
/// camera where the view looks for it: a ground, a border and an item.
void fillMap(const MapView& view)
{
    const Size draw = view.getDrawDimension();
    const Point centre = view.getVirtualCenterOffset();
    for (int z = kCamera.z; z > kCamera.z - kFloors; --z) {
        const int shift = kCamera.z - z;
        for (int x = 0; x < draw.width(); ++x) {
            for (int y = 0; y <= draw.height(); ++y) {
                const Position position(kCamera.x + x - centre.x + shift, kCamera.y + y - centre.y + shift, int16_t(z));
                for (const uint16_t id : {100, 101, 102})
                    g_map.addThing(Item::create(id), position);
            }
        }
    }
    for (int i = 0; i < kCreatures; ++i) {
        auto creature = std::make_shared<Creature>();
        creature->setId(uint32_t(i + 1));
        g_map.addCreature(creature);
        g_map.addThing(creature, kCamera.translated(i % 5 - 2, i / 5 - 2));
    }
}

void BM_VisibleTilesRebuild(benchmark::State& state)
{
    OffscreenGl gl(800, 600);
    g_graphics.resize({800, 600});
    g_graphics.init();
    g_things.init();
    if (!loadTypes()) {
        state.SkipWithError("the thing types did not load");
        return;
    }
    g_map.init();
    auto view = std::make_shared<MapView>();
    fillMap(*view);
    view->setCameraPosition(kCamera);
    view->setDrawHigherFloors(true);
    view->lockVisibleFloor(0); // every floor above the camera is seen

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

    view.reset();
    g_map.terminate();
    g_dispatcher.poll(); // the creatures' disappearance events hold them
    g_things.terminate();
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
