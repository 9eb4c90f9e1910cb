// The auto-walk's search: the floor is copied on the main thread, the search runs on the worker
// thread, which reads nothing of the map but that copy and the minimap through its locked copy.
#include "client/map/Minimap.h"
#include "client/map/PathFinder.h"
#include "client/map/detail/CostNodes.h"
#include "client/world/Map.h"
#include "client/world/Tile.h"

#include "framework/core/AsyncDispatcher.h"
#include "framework/core/EventDispatcher.h"

#include <algorithm>

namespace {

using pathsearch::CostNode;
using pathsearch::SquareTable;

// The counter is decremented before it is tested, so the loop stops on its 50000th round without a
// pop and at most 49999 nodes are expanded.
constexpr int kMaxPops = 50000;
// Stands for "not reached yet" and must stay above any real path cost, or the first route to a
// square would not be accepted.
constexpr float kUnknownCost = 10000000.0f;
constexpr float kMaxDetour = 10000.0f;
constexpr int kMaxUnseenRun = 50;
constexpr float kUnseenSpeed = 2000.0f;

// One of these bits is enough to block a square taken from the minimap, unless it is the goal.
constexpr uint8_t kAsyncBlockingFlags = MinimapFlagNotPathable | MinimapFlagNotWalkable | 0x08;

// Reads g_map, so it has to run before the work is handed to the worker thread. A floor out of
// range gives an empty list.
std::vector<CostNode> snapshotFloor(const Position& start, const Position& goal)
{
    std::vector<CostNode> snapshot;
    if (start.z < 0 || start.z >= Map::kFloors)
        return snapshot;
    for (const TilePtr& tile : g_map.getTiles(start.z)) {
        const Position& pos = tile->getPosition();
        // The start is left out because the search adds its own node for it, with cost 0.
        if (pos == start)
            continue;
        // The goal counts as open even when it cannot be walked on, so that a route up to it can
        // still be found.
        const bool open = (tile->isWalkable(false) && tile->isPathable()) || pos == goal;
        // A node of cost 0 can never be improved: the square is blocked.
        snapshot.push_back({float(tile->getGroundSpeed()), open ? kUnknownCost : 0.0f, pos.x, pos.y, -1, 0, 0});
    }
    return snapshot;
}

/// The directions from the start up to the first square that was never seen.
std::vector<Qvc::Direction> buildPath(const std::vector<CostNode>& nodes, int32_t goalNode)
{
    std::vector<Qvc::Direction> path;
    for (int32_t index = goalNode; nodes[size_t(index)].previous >= 0; index = nodes[size_t(index)].previous) {
        const CostNode& node = nodes[size_t(index)];
        // The walk runs from goal to start, so the steps collected so far lie beyond this unseen
        // square and are dropped. With start, A, B (unseen) and C as goal, the step to C is
        // cleared at B and only the step to A remains.
        if (node.unseen != 0) {
            path.clear();
            continue;
        }
        const CostNode& previous = nodes[size_t(node.previous)];
        path.push_back(pathsearch::stepDirection(node.x - previous.x, node.y - previous.y));
    }
    std::reverse(path.begin(), path.end());
    return path;
}

PathFindResultPtr search(const Position& start, const Position& goal, const std::vector<CostNode>& snapshot)
{
    auto result = std::make_shared<PathFindResult>();
    result->start = start;
    result->destination = goal;
    if (start == goal) {
        result->status = Qvc::PathFindResultSamePosition;
        return result;
    }
    if (start.z != goal.z)
        return result;

    // The scratch memory is kept per thread and reused, so it must be reset before each search.
    thread_local pathsearch::CostScratch scratch;
    scratch.reset();
    SquareTable& table = scratch.table;
    std::vector<CostNode>& nodes = scratch.nodes;
    for (const CostNode& node : snapshot) {
        int32_t& entry = table.slot(node.x, node.y);
        // If a square occurs twice in the snapshot, the first node wins.
        if (entry == SquareTable::kMissing)
            entry = scratch.add(node);
    }
    const int32_t startNode = scratch.add({1.0f, 0.0f, start.x, start.y, -1, 0, 0});
    table.slot(start.x, start.y) = startNode;
    scratch.heap.push(startNode);

    int remaining = kMaxPops;
    const float startDistance = pathsearch::straightDistance(start.x, start.y, goal.x, goal.y);
    while (!scratch.heap.empty()) {
        if (--remaining == 0)
            break;
        const int32_t cur = scratch.heap.pop();
        // A copy, because adding neighbours can grow the vector and would invalidate a reference.
        const CostNode current = nodes[size_t(cur)];
        // The goal ends the search when it is popped, not when it is first reached, so a cheaper
        // route found in between still counts.
        if (current.x == goal.x && current.y == goal.y) {
            result->path = buildPath(nodes, cur);
            result->status = Qvc::PathFindResultOk;
            break;
        }
        if (pathsearch::straightDistance(current.x, current.y, goal.x, goal.y) > startDistance + kMaxDetour)
            continue;

        pathsearch::forEachNeighbour(current.x, current.y, [&](int dx, int dy, int32_t nx, int32_t ny) {
            int32_t entry = table.lookup(nx, ny);
            if (entry == SquareTable::kMissing) {
                const Position pos(nx, ny, start.z);
                const MinimapTile tile = g_minimap.getTileCopy(pos).second;
                if (pos != goal && (tile.flags & kAsyncBlockingFlags) != 0) {
                    entry = SquareTable::kBlocked;
                } else {
                    // A seen square from the minimap gets no speed cost, an unseen one gets 2000,
                    // which steers the route over known ground.
                    const bool seen = tile.hasFlag(MinimapFlagSeen);
                    entry = scratch.add(
                        {seen ? 0.0f : kUnseenSpeed, kUnknownCost, nx, ny, cur, current.steps + 1, seen ? 0 : 1});
                }
                table.slot(nx, ny) = entry;
            }
            // kBlocked is a marker and not a node index, so it must be tested before the node is
            // read.
            if (entry == SquareTable::kBlocked || nodes[size_t(entry)].unseen > kMaxUnseenRun)
                return;
            const float factor = pathsearch::isDiagonal(dx, dy) ? 3.0f : 1.0f;
            const float distance = std::max(pathsearch::straightDistance(nx, ny, goal.x, goal.y), 5.0f);
            // At distance 10 from the goal, a straight step onto a seen minimap square adds 10 *
            // 50 = 500, a diagonal one 1500, and a straight step onto an unseen square 2500.
            const float g = distance * 50.0f * factor + factor * nodes[size_t(entry)].speed + current.cost;
            // A new route must be cheaper by more than 50 to replace the old one.
            if (nodes[size_t(entry)].cost > g + 50.0f)
                scratch.improve(entry, cur, g);
        });
    }
    result->complexity = kMaxPops - remaining;
    return result;
}

} // namespace

void PathFinder::findPathAsync(const Position& start, const Position& goal, Callback callback)
{
    auto snapshot = std::make_shared<std::vector<CostNode>>(snapshotFloor(start, goal));
    // The callback may hold script objects: it is moved into the main thread's event, so that the
    // worker never releases it.
    auto pending = std::make_shared<Callback>(std::move(callback));
    // The callback is called from a dispatcher event, so even a search that ends at once answers
    // later and not within this call.
    g_asyncDispatcher.dispatch([start, goal, snapshot, pending] {
        PathFindResultPtr result = search(start, goal, *snapshot);
        g_dispatcher.addEvent([result, callback = std::move(*pending)] {
            if (callback)
                callback(result);
        });
    });
}
