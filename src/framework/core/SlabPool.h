#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace slabdetail {
/// The thread's current slab; trivially destructible, so that it stays usable while the thread's
/// other objects are destroyed.
struct Carver
{
    std::byte* slab = nullptr;
    size_t offset = 0;
    int32_t handedOut = 0;
    bool closed = false;
};
inline thread_local constinit Carver t_carver;
} // namespace slabdetail

/// Memory for many small, short-lived objects of one thread's making (the dispatcher's events): blocks
/// are carved in turn from slabs of kSlabBytes, so that making one costs a pointer bump instead of a
/// trip through malloc. Any thread may give a block back; a slab is freed when the thread that carves
/// from it has moved on and every block of it has come back, so one long-lived block keeps its slab.
class SlabPool
{
public:
    static constexpr size_t kSlabBytes = size_t(16) << 10;
    /// Larger blocks are not worth a slab; they come from operator new.
    static constexpr size_t kMaxBlockBytes = 1024;

    /// `bytes` at most kMaxBlockBytes, `alignment` at most that of std::max_align_t.
    static void* allocate(size_t bytes, size_t alignment)
    {
        // The common case, inline: the thread's slab has room.
        slabdetail::Carver& carver = slabdetail::t_carver;
        const size_t offset = (carver.offset + alignment - 1) & ~(alignment - 1);
        if (carver.slab && offset + bytes <= kSlabBytes) {
            carver.offset = offset + bytes;
            ++carver.handedOut;
            return carver.slab + offset;
        }
        return allocateFromNewSlab(bytes);
    }
    static void deallocate(void* block);

    /// Gives blocks back in runs: consecutive blocks of one slab, as a queue frees what one thread
    /// made in turn, cost one update of the slab's shared count instead of one each.
    class Returns
    {
    public:
        Returns() = default;
        Returns(const Returns&) = delete;
        Returns& operator=(const Returns&) = delete;
        ~Returns() { flush(); }

        void add(void* block)
        {
            std::byte* slab = slabOf(block);
            if (slab != m_slab) {
                flush();
                m_slab = slab;
            }
            ++m_count;
        }
        void flush();

    private:
        std::byte* m_slab = nullptr;
        int32_t m_count = 0;
    };

private:
    static std::byte* slabOf(void* block)
    {
        return reinterpret_cast<std::byte*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t(kSlabBytes) - 1));
    }

    /// Retires t_carver's slab at thread exit.
    struct CarverCloser;
    static thread_local CarverCloser t_carverCloser;

    static void* allocateFromNewSlab(size_t bytes);
};

/// Lets std::allocate_shared put an object and its counts in one SlabPool block.
template <typename T> class SlabAllocator
{
public:
    using value_type = T;

    SlabAllocator() = default;
    template <typename U> SlabAllocator(const SlabAllocator<U>&) noexcept {}

    T* allocate(size_t count)
    {
        if (count != 1 || sizeof(T) > SlabPool::kMaxBlockBytes || alignof(T) > alignof(std::max_align_t))
            return std::allocator<T>().allocate(count);
        return static_cast<T*>(SlabPool::allocate(sizeof(T), alignof(T)));
    }
    void deallocate(T* block, size_t count)
    {
        if (count != 1 || sizeof(T) > SlabPool::kMaxBlockBytes || alignof(T) > alignof(std::max_align_t))
            return std::allocator<T>().deallocate(block, count);
        SlabPool::deallocate(block);
    }

    template <typename U> bool operator==(const SlabAllocator<U>&) const noexcept { return true; }
};
