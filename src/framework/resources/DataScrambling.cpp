#include "framework/resources/DataScrambling.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace scrambling {
namespace {

/// The key table. Keys of different lengths keep neighbouring blocks from sharing a period; the
/// key of a block is chosen by the block's index, the key byte by the position inside the block.
constexpr std::array<std::string_view, 7> kKeys = {
    "\x5a\xc3\x19\x7e\xe2\x48\xb1\x06\x9d\x33\xf4",
    "\xa7\x12\x6c\xd9\x3e\x85\xf0\x27\x4b\xbe\x61\x0d\x98",
    "\x3c\xe9\x54\x81\x1f\xd6\x6a\xb3\x08\x7d\xc4\x2f\x96\xe1\x45\xfa",
    "\x71\x0e\xb8\x4d\xe6\x93\x2a\xcf\x5c\x17\xa0\x6e\xf9\x34\x8b\xd2\x65",
    "\xc8\x2d\x9f\x50\xeb\x16\x7b\xa4\x3f\xd0\x69\x04\xbd\x52\xe7\x88\x1b\xf3\x46",
    "\x15\xda\x67\xac\x30\xcb\x82\x5f\xf6\x09\x9a\x4e\xe3\x26\xbf\x74\x0b\xd8\x63\xae\x39\xc5\x57",
    "\xe4\x3b\x86\x1d\xc9\x62\xf7\x4a\xa9\x10\x7f\xd4\x2b\x98\x53\xee\x07\xb2\x6d\xc0\x35\x9c\x41\xfb\x28\x8f"
    "\x5e\xa1\x14",
};

using Pad = std::array<uint8_t, kScrambleBlockSize>;

/// Each key repeated over a whole block, built once so that descrambling a block is one pass of
/// exclusive-or that the compiler vectorises.
const std::array<Pad, kKeys.size()>& pads()
{
    static const auto table = [] {
        std::array<Pad, kKeys.size()> result{};
        for (std::size_t k = 0; k < kKeys.size(); ++k)
            for (std::size_t i = 0; i < kScrambleBlockSize; ++i)
                result[k][i] = static_cast<uint8_t>(kKeys[k][i % kKeys[k].size()]);
        return result;
    }();
    return table;
}

const Pad& padOfBlock(uint64_t block)
{
    return pads()[block % kKeys.size()];
}

} // namespace

uint8_t keyByte(uint64_t position)
{
    return padOfBlock(position / kScrambleBlockSize)[position % kScrambleBlockSize];
}

void apply(uint8_t* data, std::size_t size, uint64_t position)
{
    while (size > 0) {
        const std::size_t offset = position % kScrambleBlockSize;
        const std::size_t count = std::min<std::size_t>(size, kScrambleBlockSize - offset);
        const uint8_t* key = padOfBlock(position / kScrambleBlockSize).data() + offset;
        for (std::size_t i = 0; i < count; ++i)
            data[i] ^= key[i];
        data += count;
        size -= count;
        position += count;
    }
}

} // namespace scrambling
