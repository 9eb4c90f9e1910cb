#include "framework/markup/QvMLNodeArena.h"

#include "framework/util/sharedcount.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {
// Blocks double from the first to the last size: a small file wastes little, a large one makes few
// large requests (each of which has the C library sweep its lists of small free chunks).
constexpr size_t kFirstBlockBytes = size_t(8) << 10;
constexpr size_t kLastBlockBytes = size_t(1) << 20;
constexpr size_t kCachedBytes = size_t(16) << 20;

/// Blocks of arenas that are gone, kept for the next parse: loading a user interface parses many files
/// in a row, and the C library would otherwise hand the large blocks back to the kernel and have it
/// map fresh pages for the next file, which costs more than the parse itself. Holds at most
/// kCachedBytes; arenas may end on any thread.
class BlockCache
{
public:
    static BlockCache& instance()
    {
        // Never destroyed: arenas held by other static objects may end after this one would.
        static auto* cache = new BlockCache;
        return *cache;
    }

    std::unique_ptr<std::byte[]> take(size_t size)
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
            if (it->size == size) {
                std::unique_ptr<std::byte[]> block = std::move(it->memory);
                m_bytes -= size;
                m_blocks.erase(it);
                return block;
            }
        }
        return nullptr;
    }

    void give(std::unique_ptr<std::byte[]> block, size_t size)
    {
        std::lock_guard lock(m_mutex);
        if (m_bytes + size <= kCachedBytes) {
            m_bytes += size;
            m_blocks.push_back({std::move(block), size});
        }
    }

private:
    struct Cached
    {
        std::unique_ptr<std::byte[]> memory;
        size_t size;
    };
    std::mutex m_mutex;
    std::vector<Cached> m_blocks;
    size_t m_bytes = 0;
};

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

QvMLNode::SourceName* QvMLNodeArena::keepSourceName(std::string name)
{
    QvMLNode::dropSourceName(m_sourceName);
    m_sourceName = QvMLNode::makeSourceName(std::move(name));
    return m_sourceName;
}

QvMLNodeArena::~QvMLNodeArena()
{
    QvMLNode::dropSourceName(m_sourceName);
    for (Block& block : m_blocks) {
        if (block.cacheable)
            BlockCache::instance().give(std::move(block.memory), block.size);
    }
}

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

std::string_view QvMLNodeArena::keepText(std::string_view text)
{
    auto* copy = static_cast<char*>(allocate(text.size(), 1, false));
    std::memcpy(copy, text.data(), text.size());
    return {copy, text.size()};
}

void* QvMLNodeArena::allocate(size_t bytes, size_t alignment, bool counted)
{
    auto address = reinterpret_cast<uintptr_t>(m_next);
    auto aligned = (address + alignment - 1) & ~(uintptr_t(alignment) - 1);
    if (!m_next || aligned + bytes > reinterpret_cast<uintptr_t>(m_end)) {
        const size_t step = m_blocks.empty() ? kFirstBlockBytes : std::min(kLastBlockBytes, m_blockBytes * 2);
        m_blockBytes = step;
        const size_t size = std::max(step, bytes + alignment);
        const bool cacheable = size == step;
        std::unique_ptr<std::byte[]> memory = cacheable ? BlockCache::instance().take(size) : nullptr;
        if (!memory)
            memory = std::make_unique_for_overwrite<std::byte[]>(size);
        m_next = memory.get();
        m_blocks.push_back({std::move(memory), size, cacheable});
        m_end = m_next + size;
        address = reinterpret_cast<uintptr_t>(m_next);
        aligned = (address + alignment - 1) & ~(uintptr_t(alignment) - 1);
    }
    m_next = reinterpret_cast<std::byte*>(aligned + bytes);
    if (counted)
        ++m_allocations;
    return reinterpret_cast<void*>(aligned);
}
