#pragma once

#include "client/common/Const.h"
#include "client/common/Position.h"
#include "client/world/PathFindResult.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// What `findEveryPath` knows of one square it reached.
struct EveryPathStep
{
    int32_t cost = 0;
    int32_t steps = 0;
    int32_t direction = -1; ///< of the step into the square, -1 for the start
    std::string previous;   ///< key of the square it came from, "" for the start

    bool operator==(const EveryPathStep&) const = default;
};

/// The searches over the squares of one floor: squares in view are read from `g_map`'s tiles, the
/// others from `g_minimap`.
class PathFinder
{
public:
    enum Flags : int32_t
    {
        AllowUnseen = 0x01,
        IgnoreCreatures = 0x02,
        AllowNotPathable = 0x04,
        AllowNotWalkable = 0x08,
    };

    using Callback = PathFindCallback;
    using EveryPathOptions = std::map<std::string, std::string>;
    using EveryPathMap = std::map<std::string, EveryPathStep>;

    /// A* from start to goal; main thread.
    static std::pair<std::vector<Qvc::Direction>, Qvc::PathFindResult>
    findPath(const Position& start, const Position& goal, int maxComplexity, int flags);

    /// Copies the start's floor here, searches on the worker thread, and calls `callback` on the main
    /// thread through the event dispatcher. The path stops before the first square never seen.
    static void findPathAsync(const Position& start, const Position& goal, Callback callback);

    /// Every square reachable from start within maxDistance steps, by the key "x,y,z". A position option
    /// whose pieces are not all integers throws stdext::cast_exception.
    static EveryPathMap findEveryPath(const Position& start, int maxDistance, const EveryPathOptions& options);

    /// The key of a square in `findEveryPath`'s answer.
    static std::string squareKey(const Position& pos);
};
