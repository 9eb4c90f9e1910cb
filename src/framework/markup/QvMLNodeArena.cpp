#include "framework/markup/QvMLNodeArena.h"

#include "framework/util/sharedcount.h"

#include <algorithm>
#include <cstdint>

namespace {
// Blocks double from the first to the last size: a small file wastes little, a large one makes few
// large requests (each of which has the C library sweep its lists of small free chunks).
constexpr size_t kFirstBlockBytes = size_t(8) << 10;
constexpr size_t kLastBlockBytes = size_t(1) << 20;
} // namespace

/// Hands out arena memory to std::allocate_shared; giving it back only drops the arena's count.
template <typename T> class QvMLNodeArenaAllocator
{
public:
    using value_type = T;

    explicit QvMLNodeArenaAllocator(QvMLNodeArena& arena) : m_arena(&arena) {}
    template <typename U> QvMLNodeArenaAllocator(const QvMLNodeArenaAllocator<U>& other) : m_arena(other.m_arena) {}

    T* allocate(size_t count) { return static_cast<T*>(m_arena->allocate(count * sizeof(T), alignof(T))); }
    void deallocate(T*, size_t) { m_arena->releaseAllocation(); }

    template <typename U> bool operator==(const QvMLNodeArenaAllocator<U>& other) const
    {
        return m_arena == other.m_arena;
    }

private:
    template <typename U> friend class QvMLNodeArenaAllocator;
    QvMLNodeArena* m_arena;
};

QvMLNodeArena* QvMLNodeArena::create()
{
    return new QvMLNodeArena;
}

QvMLNodeArena::~QvMLNodeArena() = default;

QvMLNodePtr QvMLNodeArena::makeNode()
{
    return std::allocate_shared<QvMLNode>(QvMLNodeArenaAllocator<QvMLNode>(*this));
}

void QvMLNodeArena::release()
{
    const int64_t hold = kHeld - m_allocations;
    if (subtractShared(m_references, hold) == hold)
        delete this;
}

void QvMLNodeArena::releaseAllocation()
{
    if (subtractShared(m_references, int64_t(1)) == 1)
        delete this;
}

void* QvMLNodeArena::allocate(size_t bytes, size_t alignment)
{
    auto address = reinterpret_cast<uintptr_t>(m_next);
    auto aligned = (address + alignment - 1) & ~(uintptr_t(alignment) - 1);
    if (!m_next || aligned + bytes > reinterpret_cast<uintptr_t>(m_end)) {
        const size_t step = m_blocks.empty() ? kFirstBlockBytes : std::min(kLastBlockBytes, m_blockBytes * 2);
        m_blockBytes = step;
        const size_t size = std::max(step, bytes + alignment);
        m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
        m_next = m_blocks.back().get();
        m_end = m_next + size;
        address = reinterpret_cast<uintptr_t>(m_next);
        aligned = (address + alignment - 1) & ~(uintptr_t(alignment) - 1);
    }
    m_next = reinterpret_cast<std::byte*>(aligned + bytes);
    ++m_allocations;
    return reinterpret_cast<void*>(aligned);
}
