#include "framework/core/SlabPool.h"

#include "framework/util/sharedcount.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

/// The start of every slab; blocks follow it. Slabs are aligned to their size, so a block finds its
/// slab by masking its address.
struct Slab
{
    /// kHeld while the carving thread may still hand out blocks, minus one per block given back;
    /// the carving thread takes off the rest of kHeld when it moves on.
    std::atomic<int32_t> count{kHeld};
    static constexpr int32_t kHeld = int32_t(1) << 30;
    static_assert(SlabPool::kSlabBytes < size_t(kHeld));
};

/// Takes `n` off the slab's count; true when that gave back its last block. Acquire-release, so
/// that every use of a block happens before whoever frees the slab reuses it.
bool release(Slab* slab, int32_t n)
{
    return subtractShared(slab->count, n) == n;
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
void retire(Slab* slab, int32_t handedOut)
{
    if (release(slab, Slab::kHeld - handedOut))
        freeSlab(slab);
}

constexpr size_t kFirstOffset = (sizeof(Slab) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

} // namespace

/// Later blocks of the ending thread get a slab each.
struct SlabPool::CarverCloser
{
    bool armed = false;
    ~CarverCloser()
    {
        slabdetail::Carver& carver = slabdetail::t_carver;
        if (carver.slab)
            retire(reinterpret_cast<Slab*>(carver.slab), carver.handedOut);
        carver = {};
        carver.closed = true;
    }
};

thread_local SlabPool::CarverCloser SlabPool::t_carverCloser;

void* SlabPool::allocateFromNewSlab(size_t bytes)
{
    slabdetail::Carver& carver = slabdetail::t_carver;
    Slab* slab = newSlab();
    if (carver.slab)
        retire(reinterpret_cast<Slab*>(carver.slab), carver.handedOut);
    if (carver.closed) {
        // The thread is ending: this block gets a slab of its own, freed with it.
        retire(slab, 1);
        return reinterpret_cast<std::byte*>(slab) + kFirstOffset;
    }
    // Touching the closer makes sure it exists to retire this slab at thread exit.
    t_carverCloser.armed = true;
    carver.slab = reinterpret_cast<std::byte*>(slab);
    carver.handedOut = 1;
    carver.offset = kFirstOffset + bytes;
    return carver.slab + kFirstOffset;
}

void SlabPool::deallocate(void* block)
{
    auto* slab = reinterpret_cast<Slab*>(slabOf(block));
    if (release(slab, 1))
        freeSlab(slab);
}

void SlabPool::Returns::flush()
{
    if (m_count == 0)
        return;
    auto* slab = reinterpret_cast<Slab*>(m_slab);
    if (release(slab, m_count))
        freeSlab(slab);
    m_count = 0;
}
