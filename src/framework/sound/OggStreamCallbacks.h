#pragma once

#include <cstddef>
#include <cstdint>

/// The stdio-like callbacks through which vorbisfile reads a FileStream (the data source). They are
/// called from C: none lets an exception out; each answers vorbisfile's error value instead.
namespace oggstream {

/// Whole items copied; 0 with errno set on a read error.
size_t read(void* destination, size_t size, size_t count, void* source);
/// 0, or -1 for an unknown origin or a position outside the stream.
int seek(void* source, int64_t offset, int origin);
/// 0, or EOF when closing fails.
int close(void* source);
/// The position, or -1.
long tell(void* source);

} // namespace oggstream
