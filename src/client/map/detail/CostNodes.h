#pragma once

// The node of the searches that order their open set by a node's current cost (the asynchronous
// search and the search for every path).

#include "client/map/detail/SearchTables.h"

#include <cstdint>
#include <vector>

namespace pathsearch {

struct CostNode
{
    float speed = 0; ///< the square's own cost
    float cost = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t previous = -1;
    int32_t steps = 0;
    int32_t unseen = 0; ///< squares in a row, ending here, that were never seen
};

/// Keys a heap of node indices by the nodes' costs at the moment of comparison.
struct CostOf
{
    const std::vector<CostNode>* nodes = nullptr;
    float operator()(int32_t node) const { return (*nodes)[size_t(node)].cost; }
};

using CostHeap = MinHeap<int32_t, CostOf>;

/// One search's memory, kept between the searches of a thread.
struct CostScratch
{
    SquareTable table;
    std::vector<CostNode> nodes;
    CostHeap heap{CostOf{&nodes}};

    CostScratch() = default;
    CostScratch(const CostScratch&) = delete;
    CostScratch& operator=(const CostScratch&) = delete;

    void reset()
    {
        table.clear();
        nodes.clear();
        heap.clear();
    }

    /// Takes the way into `entry` from `from` at `cost`, and queues the node again.
    void improve(int32_t entry, int32_t from, float cost)
    {
        CostNode& node = nodes[size_t(entry)];
        const CostNode& previous = nodes[size_t(from)];
        node.cost = cost;
        node.previous = from;
        if (node.unseen != 0)
            node.unseen = previous.unseen + 1;
        node.steps = previous.steps + 1;
        heap.push(entry);
    }

    int32_t add(const CostNode& node)
    {
        nodes.push_back(node);
        return int32_t(nodes.size() - 1);
    }
};

} // namespace pathsearch
