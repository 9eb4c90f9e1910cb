#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>

/// Memory for the thing types of one load of the thing-type file: tens of thousands of small records
/// that live and die together are carved from a few large blocks instead of one heap block each.
/// Every type made in it keeps it alive (through its allocator), so the blocks go when the last type
/// of that load goes. Used on the main thread only, while a file loads.
using ThingTypeArenaPtr = std::shared_ptr<std::pmr::memory_resource>;

ThingTypeArenaPtr makeThingTypeArena(std::size_t expectedBytes);

/// Allocates from an arena for `std::allocate_shared`; freeing is left to the arena.
template <typename T> class ArenaAllocator
{
public:
    using value_type = T;

    explicit ArenaAllocator(ThingTypeArenaPtr arena) : m_arena(std::move(arena)) {}
    template <typename U> ArenaAllocator(const ArenaAllocator<U>& other) : m_arena(other.arena()) {}

    T* allocate(std::size_t count) { return static_cast<T*>(m_arena->allocate(count * sizeof(T), alignof(T))); }
    void deallocate(T* pointer, std::size_t count) { m_arena->deallocate(pointer, count * sizeof(T), alignof(T)); }

    const ThingTypeArenaPtr& arena() const { return m_arena; }
    template <typename U> bool operator==(const ArenaAllocator<U>& other) const { return m_arena == other.arena(); }

private:
    ThingTypeArenaPtr m_arena;
};
