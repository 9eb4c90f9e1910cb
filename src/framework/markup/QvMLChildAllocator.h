#pragma once

#include <cstddef>
#include <type_traits>

class QvMLNodeArena;

/// Memory for child lists: from the parse arena while it is parsing, otherwise from the heap.
class QvMLListMemory
{
protected:
    static void* allocate(QvMLNodeArena* arena, size_t bytes);
    static void release(QvMLNodeArena* arena, void* memory, size_t bytes);
};

/// The allocator of a node's child list. A parsed node's list lives in the arena of its file, so that
/// reading a file does not make and free a heap block for every node that has children; the allocator
/// moves with the list it allocated, and copies of a list go to the heap.
template <typename T> class QvMLChildAllocator : private QvMLListMemory
{
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using propagate_on_container_copy_assignment = std::false_type;
    using is_always_equal = std::false_type;

    QvMLChildAllocator() = default;
    explicit QvMLChildAllocator(QvMLNodeArena* arena) : m_arena(arena) {}
    template <typename U> QvMLChildAllocator(const QvMLChildAllocator<U>& other) : m_arena(other.m_arena) {}

    T* allocate(size_t count) { return static_cast<T*>(QvMLListMemory::allocate(m_arena, count * sizeof(T))); }
    void deallocate(T* memory, size_t count) { QvMLListMemory::release(m_arena, memory, count * sizeof(T)); }
    QvMLChildAllocator select_on_container_copy_construction() const { return {}; }

    template <typename U> bool operator==(const QvMLChildAllocator<U>& other) const { return m_arena == other.m_arena; }

private:
    template <typename U> friend class QvMLChildAllocator;
    QvMLNodeArena* m_arena = nullptr;
};
