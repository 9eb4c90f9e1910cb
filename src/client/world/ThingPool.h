#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A kept block stays poisoned behind its link until it is handed out again, so that a use after free is
// still caught; the link stays readable so that the leak checker follows the list.
#define VELMORA_POISON_BLOCK(block, size)                                                                              \
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(block) + sizeof(void*), (size) - sizeof(void*))
#define VELMORA_UNPOISON_BLOCK(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define VELMORA_POISON_BLOCK(block, size) ((void)(block), (void)(size))
#define VELMORA_UNPOISON_BLOCK(block, size) ((void)(block), (void)(size))
#endif

namespace detail {

/// A thread's given-back blocks of one size. Trivially destructible, so that blocks given back while
/// the thread's other objects are destroyed still find it; what it holds at the end stays allocated.
template <size_t Size> struct FreeBlocks
{
    struct Node
    {
        Node* next;
    };
    /// Bounds what one thread keeps of a burst: a full map of squares with a few things on each.
    static constexpr size_t kMaxKept = 16384;

    Node* head = nullptr;
    size_t count = 0;
};

template <size_t Size> FreeBlocks<Size>& freeBlocks()
{
    thread_local FreeBlocks<Size> blocks;
    return blocks;
}

/// Hands out the blocks of std::allocate_shared from the thread's list of given-back blocks of that
/// size, falling back to operator new.
template <typename T> class ThingAllocator
{
public:
    using value_type = T;

    ThingAllocator() = default;
    template <typename U> ThingAllocator(const ThingAllocator<U>&) noexcept {}

    T* allocate(size_t count)
    {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        static_assert(sizeof(T) >= sizeof(typename Blocks::Node));
        Blocks& blocks = freeBlocks<sizeof(T)>();
        if (count != 1 || !blocks.head)
            return static_cast<T*>(::operator new(count * sizeof(T)));
        auto* node = blocks.head;
        VELMORA_UNPOISON_BLOCK(node, sizeof(T));
        blocks.head = node->next;
        --blocks.count;
        return reinterpret_cast<T*>(node);
    }
    void deallocate(T* block, size_t count) noexcept
    {
        Blocks& blocks = freeBlocks<sizeof(T)>();
        if (count != 1 || blocks.count >= Blocks::kMaxKept) {
            ::operator delete(block);
            return;
        }
        auto* node = reinterpret_cast<typename Blocks::Node*>(block);
        node->next = blocks.head;
        blocks.head = node;
        ++blocks.count;
        VELMORA_POISON_BLOCK(node, sizeof(T));
    }

    template <typename U> bool operator==(const ThingAllocator<U>&) const noexcept { return true; }

private:
    using Blocks = FreeBlocks<sizeof(T)>;
};

} // namespace detail

/// A new shared object whose block (object and counts together) is recycled from the thread's given-back
/// blocks of its size: squares, items and short-lived things arrive by the thousand with every map
/// description and should not each take the general heap's slow path.
template <class T, class... Args> std::shared_ptr<T> makePooled(Args&&... args)
{
    return std::allocate_shared<T>(detail::ThingAllocator<T>(), std::forward<Args>(args)...);
}
