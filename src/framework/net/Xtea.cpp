#include "framework/net/Xtea.h"

#include <bit>
#include <cstring>

namespace xtea {

namespace {

// The words are copied straight out of the bytes: they are little-endian on the wire.
static_assert(std::endian::native == std::endian::little);

constexpr uint32_t kDelta = 0x9E3779B9;
constexpr int kCycles = 32;
constexpr uint32_t kDecryptSum = kDelta * kCycles; // 0xC6EF3720 after wrapping

} // namespace

void encrypt(uint8_t* bytes, std::size_t size, const Key& key)
{
    for (std::size_t offset = 0; offset + 8 <= size; offset += 8) {
        uint32_t v[2];
        std::memcpy(v, bytes + offset, 8);
        uint32_t sum = 0;
        for (int i = 0; i < kCycles; ++i) {
            v[0] += (((v[1] << 4) ^ (v[1] >> 5)) + v[1]) ^ (sum + key[sum & 3]);
            sum += kDelta;
            v[1] += (((v[0] << 4) ^ (v[0] >> 5)) + v[0]) ^ (sum + key[(sum >> 11) & 3]);
        }
        std::memcpy(bytes + offset, v, 8);
    }
}

void decrypt(uint8_t* bytes, std::size_t size, const Key& key)
{
    for (std::size_t offset = 0; offset + 8 <= size; offset += 8) {
        uint32_t v[2];
        std::memcpy(v, bytes + offset, 8);
        uint32_t sum = kDecryptSum;
        for (int i = 0; i < kCycles; ++i) {
            v[1] -= (((v[0] << 4) ^ (v[0] >> 5)) + v[0]) ^ (sum + key[(sum >> 11) & 3]);
            sum -= kDelta;
            v[0] -= (((v[1] << 4) ^ (v[1] >> 5)) + v[1]) ^ (sum + key[sum & 3]);
        }
        std::memcpy(bytes + offset, v, 8);
    }
}

} // namespace xtea
