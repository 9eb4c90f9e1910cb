#include "client/map/PathFinder.h"

#include "client/map/Minimap.h"
#include "client/map/detail/SearchTables.h"
#include "client/world/Map.h"
#include "client/world/Tile.h"

#include <fmt/format.h>

#include <algorithm>

namespace {

using pathsearch::SquareTable;

struct Node
{
    float cost = 0;
    float estimate = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t previous = -1;
    Qvc::Direction direction = Qvc::InvalidDirection;
};

struct QueuedNode
{
    float key;
    int32_t node;
};

struct QueuedKey
{
    float operator()(const QueuedNode& item) const { return item.key; }
};

/// One search's memory, kept between the searches of a thread.
struct Scratch
{
    SquareTable table;
    std::vector<Node> nodes;
    pathsearch::MinHeap<QueuedNode, QueuedKey> heap;

    void reset()
    {
        table.clear();
        nodes.clear();
        heap.clear();
    }
};

struct SquareInfo
{
    bool seen = false;
    bool hasCreature = false;
    bool notWalkable = false;
    bool notPathable = false;
};

SquareInfo classify(const Position& pos, bool ignoreCreatures)
{
    SquareInfo info;
    if (g_map.isAwareOfPosition(pos)) {
        info.seen = true;
        if (const TilePtr& tile = g_map.getTile(pos)) {
            info.hasCreature = tile->hasBlockingCreature();
            info.notWalkable = !tile->isWalkable(ignoreCreatures);
            info.notPathable = !tile->isPathable();
        } else {
            info.notWalkable = true;
            info.notPathable = true;
        }
        return info;
    }
    const MinimapTile& tile = g_minimap.getTile(pos);
    info.notPathable = tile.hasFlag(MinimapFlagNotPathable);
    info.notWalkable = tile.hasFlag(MinimapFlagNotWalkable);
    info.seen = tile.hasFlag(MinimapFlagSeen) || info.notPathable || info.notWalkable;
    return info;
}

bool goalBlocked(const Position& goal, bool ignoreCreatures)
{
    if (g_map.isAwareOfPosition(goal)) {
        const TilePtr& tile = g_map.getTile(goal);
        return !tile || !tile->isWalkable(ignoreCreatures);
    }
    return g_minimap.getTile(goal).hasFlag(MinimapFlagNotWalkable);
}

} // namespace

std::pair<std::vector<Qvc::Direction>, Qvc::PathFindResult>
PathFinder::findPath(const Position& start, const Position& goal, int maxComplexity, int flags)
{
    std::vector<Qvc::Direction> path;
    if (start == goal)
        return {path, Qvc::PathFindResultSamePosition};
    if (start.z != goal.z)
        return {path, Qvc::PathFindResultImpossible};
    const bool ignoreCreatures = (flags & IgnoreCreatures) != 0;
    if (goalBlocked(goal, ignoreCreatures))
        return {path, Qvc::PathFindResultNoWay};

    thread_local Scratch scratch;
    scratch.reset();
    SquareTable& table = scratch.table;
    std::vector<Node>& nodes = scratch.nodes;
    auto& heap = scratch.heap;

    Qvc::PathFindResult status = Qvc::PathFindResultNoWay;
    nodes.push_back({0.0f, 0.0f, start.x, start.y, -1, Qvc::InvalidDirection});
    table.slot(start.x, start.y) = 0;
    int32_t dst = -1;
    int32_t cur = 0;
    for (;;) {
        if (table.size() > size_t(std::max(maxComplexity, 0)) || maxComplexity < 0) {
            status = Qvc::PathFindResultTooFar;
            break;
        }
        const Node current = nodes[size_t(cur)];
        if (current.x == goal.x && current.y == goal.y && (dst < 0 || nodes[size_t(dst)].cost > current.cost))
            dst = cur;
        if (dst >= 0 && current.estimate >= nodes[size_t(dst)].cost)
            break;

        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (dx == 0 && dy == 0)
                    continue;
                const Position n(current.x + dx, current.y + dy, start.z);
                if (n.x < 0 || n.y < 0)
                    continue;
                const SquareInfo info = classify(n, ignoreCreatures);
                if (n.x == goal.x && n.y == goal.y) {
                    if (!((flags & AllowUnseen) && !info.seen)) {
                        if (!info.seen)
                            continue;
                        if (info.notWalkable && !(flags & AllowNotWalkable))
                            continue;
                    }
                } else if (!((flags & AllowUnseen) && !info.seen)) {
                    if (!info.seen)
                        continue;
                    if (info.hasCreature && !ignoreCreatures)
                        continue;
                    if (info.notPathable && !(flags & AllowNotPathable))
                        continue;
                    if (info.notWalkable && !(flags & AllowNotWalkable))
                        continue;
                }

                const Qvc::Direction direction = pathsearch::stepDirection(dx, dy);
                const float cost = current.cost + (direction >= Qvc::NorthEast ? 3.0f : 1.0f);
                int32_t& entry = table.slot(n.x, n.y);
                if (entry >= 0 && nodes[size_t(entry)].cost <= cost)
                    continue;
                if (entry < 0) {
                    entry = int32_t(nodes.size());
                    nodes.push_back({0.0f, 0.0f, n.x, n.y, -1, Qvc::InvalidDirection});
                }
                Node& node = nodes[size_t(entry)];
                node.cost = cost;
                node.previous = cur;
                node.direction = direction;
                node.estimate = cost + pathsearch::straightDistance(n.x, n.y, goal.x, goal.y);
                heap.push({node.estimate, entry});
            }
        }

        if (heap.empty())
            break;
        cur = heap.pop().node;
    }

    if (dst >= 0) {
        for (int32_t node = dst; nodes[size_t(node)].previous >= 0; node = nodes[size_t(node)].previous)
            path.push_back(nodes[size_t(node)].direction);
        std::reverse(path.begin(), path.end());
        status = Qvc::PathFindResultOk;
    }
    return {path, status};
}

std::string PathFinder::squareKey(const Position& pos)
{
    return fmt::format("{},{},{}", pos.x, pos.y, pos.z);
}
