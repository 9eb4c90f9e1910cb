#pragma once

#include <cstddef>
#include <cstdint>

/// The scrambling of the client's data files (the packs, the thing-type file). Each block of
/// `kScrambleBlockSize` bytes, counted from the start of the file, is combined by exclusive-or with
/// one key of the project's own key table; the key and the key byte depend only on the absolute
/// position, so any single byte can be descrambled by itself, and the same operation scrambles.
/// This is the one home of the key table: the readers and the test fixture writers both use it.
namespace scrambling {

constexpr uint32_t kScrambleBlockSize = 16384;

/// The key byte that the byte at absolute file position `position` is combined with.
uint8_t keyByte(uint64_t position);

/// Combines `size` bytes, the first of which sits at absolute file position `position`, with their
/// key bytes in place.
void apply(uint8_t* data, std::size_t size, uint64_t position);

} // namespace scrambling
