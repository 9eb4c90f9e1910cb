#pragma once

#include <cstddef>

class QvMLNodeArena;

/// Memory for child lists: from the heap, or from a parse arena while a parser hands a node its
/// children. A list in an arena is never given back on its own: it belongs to a node of that arena,
/// which keeps the arena alive, and goes with the arena. Such lists are told apart by their address:
/// they start 8 bytes past a multiple of 16, where heap lists start on one.
class QvMLListMemory
{
public:
    /// While it lives, lists allocated on this thread come from `arena`.
    class FromArena
    {
    public:
        explicit FromArena(QvMLNodeArena& arena);
        ~FromArena();
        FromArena(const FromArena&) = delete;
        FromArena& operator=(const FromArena&) = delete;

    private:
        QvMLNodeArena* m_previous;
    };

protected:
    static void* allocate(size_t bytes);
    static void release(void* memory, size_t bytes);
};

/// The allocator of a node's child list; it holds nothing, so a list costs no more than a vector.
template <typename T> class QvMLChildAllocator : private QvMLListMemory
{
public:
    using value_type = T;

    QvMLChildAllocator() = default;
    template <typename U> QvMLChildAllocator(const QvMLChildAllocator<U>&) {}

    T* allocate(size_t count) { return static_cast<T*>(QvMLListMemory::allocate(count * sizeof(T))); }
    void deallocate(T* memory, size_t count) { QvMLListMemory::release(memory, count * sizeof(T)); }

    template <typename U> bool operator==(const QvMLChildAllocator<U>&) const { return true; }
};
