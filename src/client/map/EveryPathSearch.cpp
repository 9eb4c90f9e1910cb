// The search for every square reachable within a number of steps, with the script's options.
#include "client/map/Minimap.h"
#include "client/map/PathFinder.h"
#include "client/map/detail/CostNodes.h"
#include "client/world/Map.h"
#include "client/world/Tile.h"

#include "framework/util/cast.h"
#include "framework/util/string.h"

#include <algorithm>
#include <optional>

namespace {

using pathsearch::CostNode;
using pathsearch::SquareTable;

// Used when the script gives no usable limit. It bounds the squares looked at, blocked ones
// included, not the length of a path.
constexpr int kDefaultMaxComplexity = 100000;
constexpr float kUnknownCost = 10000000.0f;

struct Options
{
    bool ignoreLastCreature = false;
    bool ignoreCreatures = false;
    bool ignoreNonPathable = false;
    bool ignoreNonWalkable = false;
    bool ignoreStairs = false;
    bool ignoreCost = false;
    bool allowUnseen = false;
    // Keeps the search off the minimap: squares outside the aware area then count as unseen.
    bool allowOnlyVisibleTiles = false;
    bool margin = false;
    int maxComplexity = kDefaultMaxComplexity;
    Position destination;
    Position maxDistanceFrom;
    // Zero means no distance limit, even if a position is given.
    int maxDistanceFromRange = 0;
};

/// The numbers of a position option, or none unless there are exactly `count`. A piece that is not
/// an integer is a script error.
std::optional<std::vector<int>> readNumbers(const std::string& text, size_t count)
{
    // With count 3, "100,200,7" gives 100, 200 and 7, while "100,200" gives none and the option
    // keeps its default.
    const std::vector<std::string> pieces = stdext::split(text, ",");
    if (pieces.size() != count)
        return std::nullopt;
    std::vector<int> numbers;
    for (const std::string& piece : pieces) {
        int value = 0;
        if (!stdext::cast<int, std::string>(piece, value))
            throw stdext::cast_exception("std::string", "int");
        numbers.push_back(value);
    }
    return numbers;
}

// Turns the script's text options into typed ones. Flags and the complexity limit never fail, but
// a position with the right number of pieces throws if one of them is not an integer.
Options readOptions(const PathFinder::EveryPathOptions& given)
{
    const auto isOn = [&given](const char* key) {
        const auto it = given.find(key);
        // A flag is off when it is missing, empty or "0". Any other text turns it on, including
        // "false".
        return it != given.end() && it->second != "0" && !it->second.empty();
    };
    Options options;
    options.ignoreLastCreature = isOn("ignoreLastCreature");
    options.ignoreCreatures = isOn("ignoreCreatures");
    options.ignoreNonPathable = isOn("ignoreNonPathable");
    options.ignoreNonWalkable = isOn("ignoreNonWalkable");
    options.ignoreStairs = isOn("ignoreStairs");
    options.ignoreCost = isOn("ignoreCost");
    options.allowUnseen = isOn("allowUnseen");
    options.allowOnlyVisibleTiles = isOn("allowOnlyVisibleTiles");
    // Only the presence of a margin key matters here; its value is not read.
    options.margin = given.contains("marginMin") || given.contains("marginMax");
    if (const auto it = given.find("maxComplexity"); it != given.end()) {
        int value = 0;
        // Text that is not a number, and numbers below 1, silently leave the default in place.
        if (stdext::cast<int, std::string>(it->second, value) && !it->second.empty() && value >= 1)
            options.maxComplexity = value;
    }
    if (const auto it = given.find("destination"); it != given.end()) {
        if (const auto numbers = readNumbers(it->second, 3))
            options.destination = Position(uint16_t((*numbers)[0]), uint16_t((*numbers)[1]), uint8_t((*numbers)[2]));
    }
    if (const auto it = given.find("maxDistanceFrom"); it != given.end()) {
        if (const auto numbers = readNumbers(it->second, 4)) {
            options.maxDistanceFrom =
                Position(uint16_t((*numbers)[0]), uint16_t((*numbers)[1]), uint8_t((*numbers)[2]));
            options.maxDistanceFromRange = (*numbers)[3];
        }
    }
    return options;
}

// What the search knows about one square. The defaults describe a square without data: unseen and
// blocked in both ways.
struct SquareInfo
{
    bool seen = false;
    bool hasCreature = false;
    bool notWalkable = true;
    bool notPathable = true;
    float speed = 1000.0f;
    int color = 0;
};

SquareInfo classify(const Position& pos, const Options& options)
{
    SquareInfo info;
    // Within the aware area the live map decides alone. A square without a tile there keeps the
    // defaults and is not looked up in the minimap.
    if (g_map.isAwareOfPosition(pos)) {
        if (const TilePtr& tile = g_map.getTile(pos)) {
            info.seen = true;
            info.hasCreature = tile->hasBlockingCreature();
            info.notWalkable = !tile->isWalkable(true);
            info.notPathable = !tile->isPathable();
            info.color = tile->getMinimapColorByte();
            info.speed = float(tile->getGroundSpeed());
        }
    } else if (!options.allowOnlyVisibleTiles) {
        const MinimapTile& tile = g_minimap.getTile(pos);
        info.notPathable = tile.hasFlag(MinimapFlagNotPathable);
        info.notWalkable = tile.hasFlag(MinimapFlagNotWalkable);
        // A square with a blocking flag counts as seen even if the seen flag itself is not set.
        info.seen = tile.hasFlag(MinimapFlagSeen) || info.notPathable || info.notWalkable;
        info.color = tile.color;
        // The minimap keeps the speed in tens, rounded up: a ground speed of 145 is stored as 15
        // and comes back as 150.
        info.speed = float(tile.speed) * 10.0f;
    }
    return info;
}

bool isFar(const Position& pos, const Options& options)
{
    // The limit itself is still allowed: with range 10, a square at distance 10 is kept.
    return options.maxDistanceFrom.isValid() && options.maxDistanceFromRange != 0 &&
           pathsearch::straightDistance(pos.x, pos.y, options.maxDistanceFrom.x, options.maxDistanceFrom.y) >
               float(options.maxDistanceFromRange);
}

} // namespace

// Expands squares from the start and records each one popped from the heap, with its cost, steps,
// last direction and previous square. A caller gets a route by following the previous keys back to
// the start. Bad position options throw before the search begins.
PathFinder::EveryPathMap PathFinder::findEveryPath(const Position& start, int maxDistance,
                                                   const EveryPathOptions& given)
{
    const Options options = readOptions(given);
    const size_t limit = size_t(options.maxComplexity);

    thread_local pathsearch::CostScratch scratch;
    scratch.reset();
    SquareTable& table = scratch.table;
    std::vector<CostNode>& nodes = scratch.nodes;
    const int32_t startNode = scratch.add({1.0f, 0.0f, start.x, start.y, -1, 0, 0});
    table.slot(start.x, start.y) = startNode;
    scratch.heap.push(startNode);

    const auto positionOf = [&start](const CostNode& node) { return Position(node.x, node.y, start.z); };
    EveryPathMap result;
    // The table also holds blocked squares, so they count towards the limit. When it is passed,
    // squares still waiting in the heap are missing from the result.
    while (table.size() <= limit && !scratch.heap.empty()) {
        const int32_t cur = scratch.heap.pop();
        // Copied because visiting neighbours may add nodes and move the vector's storage.
        const CostNode current = nodes[size_t(cur)];
        const Position currentPos = positionOf(current);
        const std::string currentKey = squareKey(currentPos);
        EveryPathStep& step = result[currentKey];
        if (current.previous >= 0) {
            const CostNode& previous = nodes[size_t(current.previous)];
            step = {int32_t(current.cost), current.steps,
                    pathsearch::stepDirection(current.x - previous.x, current.y - previous.y),
                    squareKey(positionOf(previous))};
        } else {
            // Only the start has no previous node. Direction -1 and the empty key tell a caller
            // where to stop.
            step = {int32_t(current.cost), current.steps, -1, ""};
        }

        if (currentPos == options.destination) {
            if (!options.margin)
                break;
            // With a margin the search goes on for up to four more steps past the destination. If
            // it is reached after 7 steps with a maximum of 20, the maximum becomes 11.
            maxDistance = std::min(maxDistance, current.steps + 4);
        }

        const auto visit = [&](int dx, int dy, int32_t nx, int32_t ny) {
            const Position n(nx, ny, start.z);
            int32_t entry = table.lookup(nx, ny);
            if (entry == SquareTable::kMissing) {
                const SquareInfo info = classify(n, options);
                const bool isDestination = n == options.destination;
                const bool stairs = info.notPathable && info.color >= 210 && info.color <= 213;
                // The destination is exempt from the stairs and not-pathable rules, but it must
                // still be seen, walkable and in range unless the options say otherwise. Stairs
                // need their own option: ignoreNonPathable alone does not open them.
                if ((!info.seen && !options.allowUnseen) || (stairs && !options.ignoreStairs && !isDestination) ||
                    (info.notPathable && !options.ignoreNonPathable && !isDestination) ||
                    (info.notWalkable && !options.ignoreNonWalkable) || isFar(n, options)) {
                    entry = SquareTable::kBlocked;
                } else if (info.hasCreature && !options.ignoreCreatures) {
                    entry = SquareTable::kBlocked;
                    // The creature's square is reported as reachable, at 100 above the current
                    // cost, but is never expanded, so no route leads through it. It is recorded
                    // once, from the first square that touches it.
                    if (options.ignoreLastCreature)
                        result[squareKey(n)] = {int32_t(current.cost + 100), current.steps + 1,
                                                pathsearch::stepDirection(dx, dy), currentKey};
                } else {
                    entry = scratch.add({info.speed, kUnknownCost, nx, ny, cur, current.steps + 1, info.seen ? 0 : 1});
                }
                // Blocked results are stored too, so each square is classified only once per
                // search.
                table.slot(nx, ny) = entry;
            }
            if (entry == SquareTable::kBlocked)
                return;
            // The speed of the square being entered sets the price. At speed 150 a straight step
            // costs 150 and a diagonal one 450, so two straight steps (300) beat one diagonal.
            const float stepCost =
                options.ignoreCost ? 1.0f : (pathsearch::isDiagonal(dx, dy) ? 3.0f : 1.0f) * nodes[size_t(entry)].speed;
            const float g = current.cost + stepCost;
            if (nodes[size_t(entry)].cost > g)
                scratch.improve(entry, cur, g);
        };
        // Squares at the maximum distance are recorded but not expanded; a maximum of 0 yields the
        // start alone.
        if (current.steps < maxDistance)
            pathsearch::forEachNeighbour(current.x, current.y, visit);
        if (scratch.heap.empty())
            break;
    }
    return result;
}
