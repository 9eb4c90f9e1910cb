// The map's walk loop against a plain hash map, paired within each iteration: one step moves the
// centre one square east, drops the column that left and fills the column that came into view with
// 18 tiles of 3 items each, every change told to a map view. The floor inserts the same tiles with
// their items into a std::unordered_map keyed by position and erases the column that left.

#include "client/world/Item.h"
#include "client/world/Map.h"
#include "client/world/ThingTypeManager.h"

#include "framework/core/EventDispatcher.h"
#include "framework/resources/FileStream.h"

#include "support/DatWriter.h"

#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kRows = 18;
constexpr int kItemsPerTile = 3;

/// Counts what it is told, as cheaply as a view that marks a cache dirty.
class CountingView : public MapViewSink
{
public:
    void onTileUpdate(const Position&) override { ++updates; }
    void onMapCenterChange(const Position&) override { ++centreChanges; }
    size_t updates = 0;
    size_t centreChanges = 0;
};

bool loadTypes()
{
    DatWriter dat;
    dat.item().value(0, 150).value(29, 12).group({}); // 100: ground
    dat.item().flag(1).group({});                     // 101: border
    dat.item().group({});                             // 102: plain
    return g_things.loadDat(std::make_shared<FileStream>("Velmora.dat", dat.plain()), "Velmora.dat");
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MapWalkStep(benchmark::State& state)
{
    g_things.init();
    if (!loadTypes()) {
        state.SkipWithError("the thing types did not load");
        return;
    }
    auto view = std::make_shared<CountingView>();
    g_map.init();
    g_map.setMapView(view);
    Position centre(1000, 1000, 7);
    g_map.setCentralPosition(centre);

    const AwareRange& range = g_map.getAwareRange();
    std::unordered_map<Position, std::array<ThingPtr, kItemsPerTile>> floorTiles;
    std::vector<ItemPtr> items(kRows * kItemsPerTile);
    double project = 0;
    double floor = 0;
    int64_t steps = 0;
    int direction = 1;

    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < items.size(); ++i)
            items[i] = Item::create(int(100 + i % kItemsPerTile));
        state.ResumeTiming();

        // Back and forth, so that any number of steps stays on the map.
        if (++steps % 2000 == 0)
            direction = -direction;
        const Position next = centre.translated(direction, 0);
        const int32_t column = direction > 0 ? next.x + range.right : next.x - range.left;
        const int32_t leaving = direction > 0 ? centre.x - range.left : centre.x + range.right;

        auto start = std::chrono::steady_clock::now();
        g_map.setCentralPosition(next);
        for (int row = 0; row < kRows; ++row) {
            const Position pos(column, next.y - range.top + row, 7);
            for (int i = 0; i < kItemsPerTile; ++i)
                g_map.addThing(items[size_t(row * kItemsPerTile + i)], pos, -1);
        }
        g_dispatcher.poll();
        project += secondsSince(start);

        start = std::chrono::steady_clock::now();
        for (int row = 0; row < kRows; ++row)
            floorTiles.erase(Position(leaving, centre.y - range.top + row, 7));
        for (int row = 0; row < kRows; ++row) {
            auto& tile = floorTiles[Position(column, next.y - range.top + row, 7)];
            for (int i = 0; i < kItemsPerTile; ++i)
                tile[size_t(i)] = items[size_t(row * kItemsPerTile + i)];
        }
        floor += secondsSince(start);
        centre = next;
    }

    const double iterations = double(state.iterations());
    state.counters["step_us"] = project / iterations * 1e6;
    state.counters["floor_us"] = floor / iterations * 1e6;
    state.counters["ratio"] = project / floor;
    state.counters["notifications_per_step"] = double(view->updates) / iterations;
    benchmark::DoNotOptimize(floorTiles.size());

    g_map.terminate();
    g_map.setCentralPosition(Position());
    g_dispatcher.poll();
    g_things.terminate();
}
BENCHMARK(BM_MapWalkStep)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(false);

} // namespace

BENCHMARK_MAIN();
