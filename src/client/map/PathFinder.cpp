/*
 * Finds a path on one floor with A*, reading squares in view from the live map and the others from
 * the minimap. `findPath` turns away hopeless goals first, then grows a list of nodes from the
 * start. A table maps each square to its node's index, or marks it as refused, and a heap yields
 * the node with the lowest estimate. Squares are judged by `classify` and `accepts` when first
 * met. Once the goal is settled, the path is read backwards through the nodes' `previous` links.
 * The working memory belongs to the thread and is cleared at the start of each search.
 */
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
    /// The cost at which the node's neighbours were last looked at, negative before that. Looking
    /// again at the same cost changes nothing: the open set holds a node once per improvement.
    float expandedAt = -1.0f;
};

// `key` is the estimate at the time of the push. Improving a node pushes a second entry and leaves
// the old one in the heap, to be popped later and passed over through `expandedAt`.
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

/// Reads minimap squares, remembering the last block: a search asks for neighbours of neighbours.
class MinimapCursor
{
public:
    const MinimapTile& tile(const Position& pos)
    {
        static const MinimapTile empty{};
        const int32_t bx = pos.x / MinimapBlock::kSize;
        const int32_t by = pos.y / MinimapBlock::kSize;
        // Stepping from x 63 to 64 changes the block and causes a new lookup; moving within 0..63
        // does not.
        if (bx != m_bx || by != m_by || pos.z != m_z) {
            m_block = g_minimap.findBlock(pos);
            m_bx = bx;
            m_by = by;
            m_z = pos.z;
        }
        return m_block ? m_block->tiles[MinimapBlock::tileIndex(pos)] : empty;
    }

private:
    const MinimapBlock* m_block = nullptr;
    int32_t m_bx = -1;
    int32_t m_by = -1;
    int32_t m_z = -1;
};

// Live tiles win over remembered ones. A square in view without a tile counts as seen and blocked,
// so AllowUnseen does not open it.
SquareInfo classify(const Position& pos, bool ignoreCreatures, MinimapCursor& minimap)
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
    const MinimapTile& tile = minimap.tile(pos);
    info.notPathable = tile.hasFlag(MinimapFlagNotPathable);
    info.notWalkable = tile.hasFlag(MinimapFlagNotWalkable);
    // A blocking flag alone proves the square is known, even without the seen flag.
    info.seen = tile.hasFlag(MinimapFlagSeen) || info.notPathable || info.notWalkable;
    return info;
}

/// Whether a step onto the square may be taken. It depends only on the square and the flags, so a
/// search decides it once per square.
bool accepts(const SquareInfo& info, bool isGoal, int flags)
{
    if ((flags & PathFinder::AllowUnseen) && !info.seen)
        return true;
    if (!info.seen)
        return false;
    // The goal is judged by walkability alone: a square flagged not pathable can be walked to, but
    // not through unless AllowNotPathable is set.
    if (isGoal)
        return !info.notWalkable || (flags & PathFinder::AllowNotWalkable);
    if (info.hasCreature && !(flags & PathFinder::IgnoreCreatures))
        return false;
    if (info.notPathable && !(flags & PathFinder::AllowNotPathable))
        return false;
    return !info.notWalkable || (flags & PathFinder::AllowNotWalkable);
}

// Asked before the search, because a closed goal would otherwise be found out only after exploring
// up to the limit. A goal that was never seen is not blocked here.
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
    MinimapCursor minimap;
    nodes.push_back({0.0f, 0.0f, start.x, start.y, -1, Qvc::InvalidDirection, -1.0f});
    table.slot(start.x, start.y) = 0;
    int32_t dst = -1;
    int32_t cur = 0;
    for (;;) {
        // The table also remembers refused squares; only nodes count towards the limit.
        if (maxComplexity < 0 || nodes.size() > size_t(maxComplexity)) {
            status = Qvc::PathFindResultTooFar;
            break;
        }
        // A copy, not a reference: adding neighbours below can move the vector's storage.
        const Node current = nodes[size_t(cur)];
        if (current.x == goal.x && current.y == goal.y && (dst < 0 || nodes[size_t(dst)].cost > current.cost))
            dst = cur;
        // Nodes come out by rising estimate, so once one is no cheaper than the way already found,
        // the search stops.
        if (dst >= 0 && current.estimate >= nodes[size_t(dst)].cost)
            break;

        const bool expanded = current.expandedAt == current.cost;
        nodes[size_t(cur)].expandedAt = current.cost;
        if (!expanded) {
            pathsearch::forEachNeighbour(current.x, current.y, [&](int dx, int dy, int32_t nx, int32_t ny) {
                int32_t& entry = table.slot(nx, ny);
                if (entry == SquareTable::kBlocked)
                    return;
                if (entry == SquareTable::kMissing) {
                    const bool isGoal = nx == goal.x && ny == goal.y;
                    if (!accepts(classify(Position(nx, ny, start.z), ignoreCreatures, minimap), isGoal, flags)) {
                        entry = SquareTable::kBlocked;
                        return;
                    }
                }
                const Qvc::Direction direction = pathsearch::stepDirection(dx, dy);
                // A diagonal step costs 3 and two straight ones cost 2, so the path goes round a
                // corner where it can and cuts it only when both side squares are closed or dearer
                // to reach.
                const float cost = current.cost + (direction >= Qvc::NorthEast ? 3.0f : 1.0f);
                // On equal cost the way found first stays.
                if (entry >= 0 && nodes[size_t(entry)].cost <= cost)
                    return;
                if (entry < 0) {
                    // The index is the size before the push; `node` is bound only after it, as the
                    // push may move the nodes.
                    entry = int32_t(nodes.size());
                    nodes.push_back({0.0f, 0.0f, nx, ny, -1, Qvc::InvalidDirection, -1.0f});
                }
                Node& node = nodes[size_t(entry)];
                node.cost = cost;
                node.previous = cur;
                node.direction = direction;
                node.estimate = cost + pathsearch::straightDistance(nx, ny, goal.x, goal.y);
                heap.push({node.estimate, entry});
            });
        }

        if (heap.empty())
            break;
        cur = heap.pop().node;
    }

    if (dst >= 0) {
        // The start is the only node without a `previous`, so it ends the walk and adds no
        // direction.
        for (int32_t node = dst; nodes[size_t(node)].previous >= 0; node = nodes[size_t(node)].previous)
            path.push_back(nodes[size_t(node)].direction);
        std::reverse(path.begin(), path.end());
        status = Qvc::PathFindResultOk;
    }
    return {path, status};
}

// Position 100, 200, 7 gives "100,200,7", with no spaces; lookups must use the same form.
std::string PathFinder::squareKey(const Position& pos)
{
    return fmt::format("{},{},{}", pos.x, pos.y, pos.z);
}
