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
    // A list holds 16-byte pointers, so it is never smaller than the alignment the plain form gives
    // (16 on x86-64); the aligned form takes a slower path of the heap, which also leaves it split
    // chunks to merge again, and a list is made for every widget made from a style.
    if constexpr (__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= static_cast<size_t>(kListAlignment))
        return ::operator new(bytes);
    else
        return ::operator new(bytes, kListAlignment);
}

void QvMLListMemory::release(void* memory, size_t bytes)
{
    if ((reinterpret_cast<uintptr_t>(memory) & (static_cast<uintptr_t>(kListAlignment) - 1)) == kArenaListOffset)
        return;
    // Unsized: clang leaves sized deallocation off unless asked, and the aligned form needs no size.
    if constexpr (__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= static_cast<size_t>(kListAlignment))
        ::operator delete(memory);
    else
        ::operator delete(memory, kListAlignment);
}
