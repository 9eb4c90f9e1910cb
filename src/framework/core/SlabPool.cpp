#include "framework/core/SlabPool.h"

#include <cstdint>
#include <ext/atomicity.h>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

/// The start of every slab; blocks follow it. Slabs are aligned to their size, so a block finds its
/// slab by masking its address.
struct Slab
{
    /// kHeld while the carving thread may still hand out blocks, minus one per block given back;
    /// the carving thread takes off the rest of kHeld when it moves on. Updated as the standard
    /// library updates shared pointer counts: atomically once the process has a second thread.
    _Atomic_word count = kHeld;
    static constexpr _Atomic_word kHeld = _Atomic_word(1) << 30;
    static_assert(SlabPool::kSlabBytes < size_t(kHeld));
};

/// Takes `n` off the slab's count; true when that gave back its last block.
bool release(Slab* slab, _Atomic_word n)
{
    return __gnu_cxx::__exchange_and_add_dispatch(&slab->count, -n) == n;
}

/// Slabs whose blocks have all come back, kept for reuse: memory that the C library would otherwise
/// hand back to the system and fault in again on the next burst of events.
struct SpareSlabs
{
    static constexpr size_t kMaxSpare = 1024;
    std::mutex mutex;
    std::vector<Slab*> slabs;
};

SpareSlabs& spareSlabs()
{
    // Never destroyed: blocks may come back during the destruction of other statics.
    static auto* spare = new SpareSlabs;
    return *spare;
}

Slab* newSlab()
{
    SpareSlabs& spare = spareSlabs();
    void* memory = nullptr;
    {
        std::lock_guard lock(spare.mutex);
        if (!spare.slabs.empty()) {
            memory = spare.slabs.back();
            spare.slabs.pop_back();
        }
    }
    if (!memory)
        memory = std::aligned_alloc(SlabPool::kSlabBytes, SlabPool::kSlabBytes);
    if (!memory)
        throw std::bad_alloc();
    return new (memory) Slab;
}

void freeSlab(Slab* slab)
{
    slab->~Slab();
    SpareSlabs& spare = spareSlabs();
    {
        std::lock_guard lock(spare.mutex);
        if (spare.slabs.size() < SpareSlabs::kMaxSpare) {
            spare.slabs.push_back(slab);
            return;
        }
    }
    std::free(slab);
}

/// Gives up the carving thread's hold: what is left counts the blocks still out.
void retire(Slab* slab, _Atomic_word handedOut)
{
    if (release(slab, Slab::kHeld - handedOut))
        freeSlab(slab);
}

/// The thread's current slab; trivially destructible, so that it stays usable while the thread's
/// other objects are destroyed.
struct Carver
{
    Slab* slab = nullptr;
    size_t offset = 0;
    _Atomic_word handedOut = 0;
    bool closed = false;
};
thread_local Carver t_carver;

/// Retires the current slab when the thread ends; later blocks of this thread get a slab each.
struct CarverCloser
{
    bool armed = false;
    ~CarverCloser()
    {
        if (t_carver.slab)
            retire(t_carver.slab, t_carver.handedOut);
        t_carver = {};
        t_carver.closed = true;
    }
};
thread_local CarverCloser t_carverCloser;

constexpr size_t kFirstOffset = (sizeof(Slab) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

} // namespace

void* SlabPool::allocate(size_t bytes, size_t alignment)
{
    Carver& carver = t_carver;
    size_t offset = (carver.offset + alignment - 1) & ~(alignment - 1);
    if (!carver.slab || offset + bytes > kSlabBytes) {
        Slab* slab = newSlab();
        if (carver.slab)
            retire(carver.slab, carver.handedOut);
        if (carver.closed) {
            // The thread is ending: this block gets a slab of its own, freed with it.
            retire(slab, 1);
            return reinterpret_cast<std::byte*>(slab) + kFirstOffset;
        }
        // Touching the closer makes sure it exists to retire this slab at thread exit.
        t_carverCloser.armed = true;
        carver.slab = slab;
        carver.handedOut = 0;
        offset = kFirstOffset;
    }
    carver.offset = offset + bytes;
    ++carver.handedOut;
    return reinterpret_cast<std::byte*>(carver.slab) + offset;
}

void SlabPool::deallocate(void* block)
{
    auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t(kSlabBytes) - 1));
    if (release(slab, 1))
        freeSlab(slab);
}
