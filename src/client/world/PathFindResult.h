#pragma once

#include "client/common/Const.h"
#include "client/common/Position.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/// The outcome of a path search; the asynchronous search shares it between the worker and the main
/// thread.
struct PathFindResult
{
    Qvc::PathFindResult status = Qvc::PathFindResultNoWay;
    std::vector<Qvc::Direction> path;
    int32_t complexity = 0; ///< search iterations used
    Position start;
    Position destination;
};
using PathFindResultPtr = std::shared_ptr<PathFindResult>;
/// Receives an asynchronous search's result on the main thread.
using PathFindCallback = std::function<void(const PathFindResultPtr&)>;
