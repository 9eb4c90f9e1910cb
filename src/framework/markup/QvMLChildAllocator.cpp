#include "framework/markup/QvMLChildAllocator.h"

#include "framework/markup/QvMLNodeArena.h"

#include <cstdint>
#include <new>

namespace {
constexpr std::align_val_t kListAlignment{16};
constexpr uintptr_t kArenaListOffset = 8;
thread_local QvMLNodeArena* t_listArena = nullptr;
} // namespace

QvMLListMemory::FromArena::FromArena(QvMLNodeArena& arena) : m_previous(t_listArena)
{
    t_listArena = &arena;
}

QvMLListMemory::FromArena::~FromArena()
{
    t_listArena = m_previous;
}

void* QvMLListMemory::allocate(size_t bytes)
{
    if (t_listArena) {
        auto* block = static_cast<std::byte*>(
            t_listArena->allocate(bytes + kArenaListOffset, static_cast<size_t>(kListAlignment), false));
        return block + kArenaListOffset;
    }
    return ::operator new(bytes, kListAlignment);
}

void QvMLListMemory::release(void* memory, size_t bytes)
{
    if ((reinterpret_cast<uintptr_t>(memory) & (static_cast<uintptr_t>(kListAlignment) - 1)) == kArenaListOffset)
        return;
    // Unsized: clang leaves sized deallocation off unless asked, and the aligned form needs no size.
    ::operator delete(memory, kListAlignment);
}
