#pragma once

#include <memory>
#include <memory_resource>

/// A new shared object whose block and bookkeeping come from the single-threaded pool of `Kind`:
/// short-lived things arrive by the thousand and should not churn the general heap. The pool lives
/// until the process ends (objects may outlive every static), so it is never destroyed.
template <class T, class Kind = T> std::shared_ptr<T> makePooled()
{
    static auto* const pool = new std::pmr::unsynchronized_pool_resource();
    return std::allocate_shared<T>(std::pmr::polymorphic_allocator<T>(pool));
}
