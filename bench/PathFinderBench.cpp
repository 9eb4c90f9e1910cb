// The synchronous path search against a textbook A* (std::priority_queue and std::unordered_map, a
// closed set, the same step costs, heuristic and square rules) on the same grid, paired within each
// iteration. The grid is 256 x 256 squares of the minimap: an open field, and a maze of walls with
// gaps at alternating ends. Both searches find paths of about 100 squares or more.

#include "client/map/Minimap.h"
#include "client/map/PathFinder.h"
#include "client/world/Map.h"
#include "client/world/Tile.h"

#include "PairedTiming.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <queue>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kSize = 256;
constexpr int16_t kFloor = 7;

void setTile(int x, int y, uint8_t flags)
{
    const Position pos(x, y, kFloor);
    g_minimap.getBlock(pos).tiles[MinimapBlock::tileIndex(pos)] = {flags, 12, 15};
}

void openField()
{
    g_minimap.clean();
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x)
            setTile(x, y, MinimapFlagSeen);
    }
}

/// Walls every 4 columns between x 100 and 120 inside a band of rows 100..120, each open at one end,
/// the ends alternating; the band is closed all round. The way through is about 100 squares.
void maze()
{
    openField();
    const uint8_t wall = MinimapFlagSeen | MinimapFlagNotWalkable;
    for (int i = 99; i <= 121; ++i) {
        setTile(i, 99, wall);
        setTile(i, 121, wall);
        setTile(99, i, wall);
        setTile(121, i, wall);
    }
    bool gapAtTop = true;
    for (int x = 104; x <= 116; x += 4, gapAtTop = !gapAtTop) {
        for (int y = 100; y <= 120; ++y) {
            if ((gapAtTop && y <= 101) || (!gapAtTop && y >= 119))
                continue;
            setTile(x, y, wall);
        }
    }
}

/// The textbook search: a binary heap of (estimate, square) with lazy deletion, a hash map of the
/// best cost and the previous square, and a closed set.
std::vector<Position> textbookAStar(const Position& start, const Position& goal)
{
    struct Info
    {
        float cost;
        Position previous;
    };
    using Entry = std::pair<float, Position>;
    const auto greater = [](const Entry& a, const Entry& b) { return a.first > b.first; };
    std::priority_queue<Entry, std::vector<Entry>, decltype(greater)> open(greater);
    std::unordered_map<Position, Info> best;
    std::unordered_set<Position> closed;
    const auto distance = [&goal](const Position& p) {
        const double dx = p.x - goal.x;
        const double dy = p.y - goal.y;
        return float(std::sqrt(dx * dx + dy * dy));
    };
    const auto passable = [](const Position& p) {
        if (g_map.isAwareOfPosition(p)) {
            const TilePtr& tile = g_map.getTile(p);
            return tile && tile->isWalkable(false) && tile->isPathable();
        }
        const MinimapTile& tile = g_minimap.getTile(p);
        return tile.hasFlag(MinimapFlagSeen) && !tile.hasFlag(MinimapFlagNotWalkable) &&
               !tile.hasFlag(MinimapFlagNotPathable);
    };

    best[start] = {0.0f, Position()};
    open.push({distance(start), start});
    while (!open.empty()) {
        const Position cur = open.top().second;
        open.pop();
        if (cur == goal)
            break;
        if (!closed.insert(cur).second)
            continue;
        const float cost = best[cur].cost;
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (dx == 0 && dy == 0)
                    continue;
                const Position n = cur.translated(dx, dy);
                if (n.x < 0 || n.y < 0 || closed.contains(n) || !passable(n))
                    continue;
                const float c = cost + (dx != 0 && dy != 0 ? 3.0f : 1.0f);
                const auto it = best.find(n);
                if (it != best.end() && it->second.cost <= c)
                    continue;
                best[n] = {c, cur};
                open.push({c + distance(n), n});
            }
        }
    }
    std::vector<Position> path;
    if (!best.contains(goal))
        return path;
    for (Position p = goal; p != start; p = best[p].previous)
        path.push_back(p);
    return path;
}

void runPair(benchmark::State& state, const Position& start, const Position& goal)
{
    double project = 0;
    double floor = 0;
    size_t projectSteps = 0;
    size_t floorSteps = 0;
    for (auto _ : state) {
        std::pair<std::vector<Qvc::Direction>, Qvc::PathFindResult> found;
        project += timed([&] { found = PathFinder::findPath(start, goal, 100000, 0); });
        if (found.second != Qvc::PathFindResultOk) {
            state.SkipWithError("no path");
            return;
        }
        projectSteps = found.first.size();
        std::vector<Position> reference;
        floor += timed([&] { reference = textbookAStar(start, goal); });
        floorSteps = reference.size();
        benchmark::DoNotOptimize(reference.data());
    }
    const double iterations = double(state.iterations());
    state.counters["project_us"] = project / iterations * 1e-3;
    state.counters["floor_us"] = floor / iterations * 1e-3;
    state.counters["ratio"] = project / floor;
    state.counters["path_steps"] = double(projectSteps);
    state.counters["floor_steps"] = double(floorSteps);
}

void BM_PathOpenField(benchmark::State& state)
{
    g_map.setCentralPosition(Position());
    openField();
    runPair(state, Position(98, 108, kFloor), Position(158, 148, kFloor));
    g_minimap.clean();
}
BENCHMARK(BM_PathOpenField)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(false);

void BM_PathMaze(benchmark::State& state)
{
    g_map.setCentralPosition(Position());
    maze();
    runPair(state, Position(101, 110, kFloor), Position(119, 110, kFloor));
    g_minimap.clean();
}
BENCHMARK(BM_PathMaze)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(false);

} // namespace

BENCHMARK_MAIN();
