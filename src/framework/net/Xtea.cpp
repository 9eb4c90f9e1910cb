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

/// Blocks are independent (no chaining), so this many go through each round together: the lanes
/// carry no dependency on each other and the compiler turns them into vector instructions.
constexpr std::size_t kLanes = 8;

/// The per-round sum-and-key terms, the same for every block of one call.
struct RoundKeys
{
    uint32_t first[kCycles];  ///< mixed into the first word updated in the round
    uint32_t second[kCycles]; ///< mixed into the second one
};

uint32_t mix(uint32_t v)
{
    return ((v << 4) ^ (v >> 5)) + v;
}

RoundKeys encryptionKeys(const Key& key)
{
    RoundKeys keys{};
    uint32_t sum = 0;
    for (int i = 0; i < kCycles; ++i) {
        keys.first[i] = sum + key[sum & 3];
        sum += kDelta;
        keys.second[i] = sum + key[(sum >> 11) & 3];
    }
    return keys;
}

RoundKeys decryptionKeys(const Key& key)
{
    RoundKeys keys{};
    uint32_t sum = kDecryptSum;
    for (int i = 0; i < kCycles; ++i) {
        keys.first[i] = sum + key[(sum >> 11) & 3];
        sum -= kDelta;
        keys.second[i] = sum + key[sum & 3];
    }
    return keys;
}

/// Runs `Blocks` blocks at `bytes` through the rounds; `Decrypt` selects the direction.
template <std::size_t Blocks, bool Decrypt> void crypt(uint8_t* bytes, const RoundKeys& keys)
{
    uint32_t v0[Blocks];
    uint32_t v1[Blocks];
    for (std::size_t j = 0; j < Blocks; ++j) {
        std::memcpy(&v0[j], bytes + 8 * j, 4);
        std::memcpy(&v1[j], bytes + 8 * j + 4, 4);
    }
    for (int i = 0; i < kCycles; ++i) {
        const uint32_t first = keys.first[i];
        const uint32_t second = keys.second[i];
        if constexpr (Decrypt) {
            for (std::size_t j = 0; j < Blocks; ++j)
                v1[j] -= mix(v0[j]) ^ first;
            for (std::size_t j = 0; j < Blocks; ++j)
                v0[j] -= mix(v1[j]) ^ second;
        } else {
            for (std::size_t j = 0; j < Blocks; ++j)
                v0[j] += mix(v1[j]) ^ first;
            for (std::size_t j = 0; j < Blocks; ++j)
                v1[j] += mix(v0[j]) ^ second;
        }
    }
    for (std::size_t j = 0; j < Blocks; ++j) {
        std::memcpy(bytes + 8 * j, &v0[j], 4);
        std::memcpy(bytes + 8 * j + 4, &v1[j], 4);
    }
}

template <bool Decrypt> void cryptAll(uint8_t* bytes, std::size_t size, const RoundKeys& keys)
{
    std::size_t offset = 0;
    for (; offset + 8 * kLanes <= size; offset += 8 * kLanes)
        crypt<kLanes, Decrypt>(bytes + offset, keys);
    for (; offset + 8 <= size; offset += 8)
        crypt<1, Decrypt>(bytes + offset, keys);
}

} // namespace

void encrypt(uint8_t* bytes, std::size_t size, const Key& key)
{
    cryptAll<false>(bytes, size, encryptionKeys(key));
}

void decrypt(uint8_t* bytes, std::size_t size, const Key& key)
{
    cryptAll<true>(bytes, size, decryptionKeys(key));
}

} // namespace xtea
