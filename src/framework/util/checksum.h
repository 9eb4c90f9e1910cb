#pragma once

#include <cstddef>
#include <cstdint>

namespace stdext {

/// Adler-32 (RFC 1950) of the bytes; an empty input gives 1.
uint32_t adler32(const uint8_t* bytes, std::size_t length);

} // namespace stdext
