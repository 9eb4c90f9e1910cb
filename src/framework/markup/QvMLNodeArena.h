#pragma once

#include "framework/markup/QvMLNode.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

/// Memory for the nodes of one parse: they are carved from large blocks, so that a file of tens of
/// thousands of lines costs a few allocations and not one per node. Each node's shared pointer keeps
/// the arena alive; the arena frees its blocks when the parser and the last of its nodes are gone.
/// Only the parsing thread allocates; nodes may be released on any thread.
class QvMLNodeArena
{
public:
    /// An arena held by the caller, who gives it up with release().
    static QvMLNodeArena* create();

    QvMLNodeArena(const QvMLNodeArena&) = delete;
    QvMLNodeArena& operator=(const QvMLNodeArena&) = delete;

    /// A fresh node in the arena.
    QvMLNodePtr makeNode();
    void release();

private:
    template <typename T> friend class QvMLNodeArenaAllocator;

    QvMLNodeArena() = default;
    ~QvMLNodeArena();
    void* allocate(size_t bytes, size_t alignment);

    /// One for the creator plus one per live allocation.
    std::atomic<size_t> m_references{1};
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::byte* m_next = nullptr;
    std::byte* m_end = nullptr;
    size_t m_blockBytes = 0;
};
