#pragma once

#include <atomic>
#include <cstdint>
#include <sys/single_threaded.h>

/// Takes `n` off a count that several threads may update, and returns the value it had. While the
/// process has a single thread the update is a plain one, as the standard library's shared pointers
/// do it: nobody can race with it, and an atomic update costs many times as much. The C library
/// clears the flag before a second thread starts, so updates made afterwards are atomic.
inline int32_t subtractShared(std::atomic<int32_t>& count, int32_t n)
{
    if (__libc_single_threaded) {
        const int32_t old = count.load(std::memory_order_relaxed);
        count.store(old - n, std::memory_order_relaxed);
        return old;
    }
    return count.fetch_sub(n, std::memory_order_acq_rel);
}
