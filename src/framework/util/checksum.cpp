/*
 * Computes Adler-32 through zlib, seeded with 1, the standard start.
 */
#include "framework/util/checksum.h"

#include <zlib.h>

namespace stdext {

uint32_t adler32(const uint8_t* bytes, std::size_t length)
{
    return uint32_t(::adler32_z(1, bytes, length));
}

} // namespace stdext
