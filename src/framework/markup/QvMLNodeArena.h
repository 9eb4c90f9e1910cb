#pragma once

#include "framework/markup/QvMLNode.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

/// Memory for the nodes of one parse, their long texts and their child lists: they are carved from
/// large blocks, so that a file of tens of thousands of lines costs a few allocations and not one per
/// node. Each node's shared pointer keeps the arena alive, and with it the texts and lists of the
/// node; the arena frees its blocks when the parser and the last of its nodes are gone. Only the
/// parsing thread allocates; nodes may be released on any thread.
class QvMLNodeArena
{
public:
    /// An arena held by the caller, who gives it up with release().
    static QvMLNodeArena* create();

    QvMLNodeArena(const QvMLNodeArena&) = delete;
    QvMLNodeArena& operator=(const QvMLNodeArena&) = delete;

    /// A fresh node in the arena.
    QvMLNodePtr makeNode();
    /// A copy of `text` that lasts as long as the arena, for the nodes made here to borrow.
    std::string_view keepText(std::string_view text);
    /// The file name of this parse, which the arena keeps for its nodes to refer to.
    QvMLNode::SourceName* keepSourceName(std::string name);
    /// Gives up the creator's hold; the arena goes when its last node has gone too.
    void release();

private:
    template <typename T> friend class QvMLNodeArenaAllocator;
    friend class QvMLListMemory;

    QvMLNodeArena() = default;
    ~QvMLNodeArena();
    /// Memory of the arena; only allocations that are given back one by one are counted.
    void* allocate(size_t bytes, size_t alignment, bool counted = true);
    void releaseAllocation();

    /// kHeld while the creator holds the arena, minus one per allocation given back; the creator
    /// takes off the rest of kHeld when it lets go. Allocations are counted in m_allocations, which
    /// only the creating thread touches, so that making a node updates no shared count.
    static constexpr int64_t kHeld = int64_t(1) << 62;
    std::atomic<int64_t> m_references{kHeld};
    int64_t m_allocations = 0;
    struct Block
    {
        std::unique_ptr<std::byte[]> memory;
        size_t size;
        /// Of one of the standard sizes, so that a later arena can use it again.
        bool cacheable;
    };
    std::vector<Block> m_blocks;
    std::byte* m_next = nullptr;
    std::byte* m_end = nullptr;
    size_t m_blockBytes = 0;
    QvMLNode::SourceName* m_sourceName = nullptr;
};
