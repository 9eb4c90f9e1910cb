#include "client/world/ThingTypeArena.h"

#include <algorithm>

ThingTypeArenaPtr makeThingTypeArena(std::size_t expectedBytes)
{
    // The records take a few times the file's bytes; the first block holds a small file whole and
    // later blocks grow geometrically.
    constexpr std::size_t kMinimumBlock = 64 * 1024;
    return std::make_shared<std::pmr::monotonic_buffer_resource>(std::max(kMinimumBlock, expectedBytes * 2));
}
