#pragma once

#include <cstddef>
#include <cstring>

/// Copies `size` bytes, at most 15, to the start of a 16-byte buffer that the caller has zeroed: the
/// short texts of hot paths (style values, inline markup strings) are copied with fixed-size copies
/// that overlap, in place of a library call for a few bytes.
inline void copySmall(unsigned char (&to)[16], const char* from, size_t size)
{
    if (size >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else {
        for (size_t i = 0; i < size; ++i)
            to[i] = static_cast<unsigned char>(from[i]);
    }
}
