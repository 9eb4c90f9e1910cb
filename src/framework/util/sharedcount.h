#pragma once

#include <atomic>
#include <sys/single_threaded.h>

/// Takes `n` off a count that several threads may update, and returns the value it had. While the
/// process has a single thread the update is a plain one, as the standard library's shared pointers
/// do it: nobody can race with it, and an atomic update costs many times as much. The C library
/// clears the flag before a second thread starts, so updates made afterwards are atomic.
template <typename T> T subtractShared(std::atomic<T>& count, T n)
{
    if (__libc_single_threaded) {
        const T old = count.load(std::memory_order_relaxed);
        count.store(old - n, std::memory_order_relaxed);
        return old;
    }
    return count.fetch_sub(n, std::memory_order_acq_rel);
}
