#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/// XTEA as the game protocol uses it: 64-bit blocks of two little-endian u32 words, 32 cycles,
/// each block on its own (no chaining). Only whole blocks are processed; a trailing partial block
/// is left as it is.
namespace xtea {

using Key = std::array<uint32_t, 4>;

void encrypt(uint8_t* bytes, std::size_t size, const Key& key);
void decrypt(uint8_t* bytes, std::size_t size, const Key& key);

} // namespace xtea
