// Saving and loading a minimap of 5,000 blocks against compress2 at level 3 and uncompress of the
// same block bytes, paired within each iteration. The blocks look like a walked world: runs of one
// ground colour broken by walls and roads, so that they compress as real blocks do.

#include "client/map/Minimap.h"

#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include "support/TempDir.h"

#include "PairedTiming.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>
#include <zlib.h>

namespace {

constexpr int kBlocks = 5000;

// The fixed seed gives the same tiles in every run, so results can be compared.
void fillMinimap()
{
    std::mt19937 random(7);
    for (int b = 0; b < kBlocks; ++b) {
        // A hundred blocks to a row, their corners 64 squares apart, on floors 7 to 9 in turn: b =
        // 4321 gives column 21, row 43, so (1344, 2752, 8). No two values of b share a corner.
        const Position corner((b % 100) * 64, (b / 100) * 64, int16_t(7 + b % 3));
        MinimapBlock& block = g_minimap.getBlock(corner);
        const uint8_t groundColor = uint8_t(random() % 216);
        for (int i = 0; i < MinimapBlock::kTileCount; ++i) {
            // Out of 100 rolls, on average 8 are walls, 4 roads, 2 unseen squares and 86 the
            // block's ground.
            const uint32_t roll = random() % 100;
            MinimapTile tile{MinimapFlagSeen, groundColor, 15};
            if (roll < 8)
                tile = {uint8_t(MinimapFlagSeen | MinimapFlagNotWalkable), 86, 10};
            else if (roll < 12)
                tile = {MinimapFlagSeen, 129, 10};
            else if (roll < 14)
                tile = {0, 255, 10};
            block.tiles[size_t(i)] = tile;
        }
        block.wasSeen = true;
    }
}

void BM_MinimapSaveLoad(benchmark::State& state)
{
    TempDir dir;
    g_resources.init(g_platform.getProgramFile(), "velmora");
    if (!g_resources.setWriteDir(dir.path().string())) {
        state.SkipWithError("no write directory");
        return;
    }
    fillMinimap();
    // The pointers are gathered once and read again after each load, so they count on loadQvmm
    // leaving the blocks where they are.
    std::vector<const MinimapBlock*> blocks;
    g_minimap.forEachBlock([&blocks](int, int, int, const MinimapBlock& block) { blocks.push_back(&block); });

    // compressBound gives the worst case, so compress2 has room even for a block that does not
    // shrink.
    std::vector<uint8_t> compressed(compressBound(MinimapBlock::kByteSize));
    std::vector<std::vector<uint8_t>> stored(blocks.size());
    MinimapBlock::Tiles inflated;
    double saveProject = 0;
    double loadProject = 0;
    double saveFloor = 0;
    double loadFloor = 0;
    bool loaded = true;
    for (auto _ : state) {
        saveProject += timed([] { g_minimap.saveQvmm("bench.qvmm"); });
        // Loads the file that the line above has just written, so the save must come first.
        loadProject += timed([&loaded] { loaded = g_minimap.loadQvmm("/bench.qvmm"); });
        if (!loaded) {
            state.SkipWithError("the minimap did not load");
            break;
        }
        saveFloor += timed([&] {
            for (size_t i = 0; i < blocks.size(); ++i) {
                // zlib takes the buffer's capacity in `length` and returns the size used, so it is
                // set anew for each block.
                uLongf length = uLongf(compressed.size());
                compress2(compressed.data(), &length, reinterpret_cast<const Bytef*>(blocks[i]->tiles.data()),
                          MinimapBlock::kByteSize, 3);
                // Keeps just the bytes used, which the uncompress pass needs; this copy counts in
                // the compress time.
                stored[i].assign(compressed.begin(), compressed.begin() + std::ptrdiff_t(length));
            }
        });
        loadFloor += timed([&] {
            for (const std::vector<uint8_t>& data : stored) {
                uLongf length = MinimapBlock::kByteSize;
                uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length, data.data(), uLong(data.size()));
                benchmark::DoNotOptimize(inflated.data());
            }
        });
    }
    // The sums are in nanoseconds; 1e-6 turns them into milliseconds per iteration.
    const double iterations = double(state.iterations());
    state.counters["save_ms"] = saveProject / iterations * 1e-6;
    state.counters["load_ms"] = loadProject / iterations * 1e-6;
    state.counters["compress_ms"] = saveFloor / iterations * 1e-6;
    state.counters["uncompress_ms"] = loadFloor / iterations * 1e-6;
    state.counters["save_ratio"] = saveProject / saveFloor;
    state.counters["load_ratio"] = loadProject / loadFloor;
    // A ratio of sums, so the slower half weighs more: 30 over 20 and 12 over 4 give 42 / 24 =
    // 1.75, not the mean 2.25.
    state.counters["ratio"] = (saveProject + loadProject) / (saveFloor + loadFloor);
    // The minimap is global and the benchmark is repeated, so each repetition starts by filling an
    // empty one.
    g_minimap.clean();
    g_resources.terminate();
}
BENCHMARK(BM_MinimapSaveLoad)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);

} // namespace

BENCHMARK_MAIN();
