// The minimap file readers on arbitrary bytes: loading, validating and the grid overlay either refuse
// the file or read it; a file that loads also validates, and what loaded saves and loads back the same.
#include "client/map/Minimap.h"

#include "support/FuzzWriteDir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

namespace {

/// The saved blocks by corner: the order of blocks within a floor follows the hash map, which may
/// differ between two minimaps of the same blocks.
std::map<std::tuple<int, int, int>, std::string> snapshot()
{
    std::map<std::tuple<int, int, int>, std::string> blocks;
    g_minimap.forEachBlock([&blocks](int x, int y, int z, const MinimapBlock& block) {
        if (block.wasSeen)
            blocks[{x, y, z}].assign(reinterpret_cast<const char*>(block.tiles.data()), MinimapBlock::kByteSize);
    });
    return blocks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzzWriteDir();
    writeFuzzFile("in.qvmm", std::string(reinterpret_cast<const char*>(data), size));
    const bool valid = g_minimap.validateQvmm("/in.qvmm");
    const bool loaded = g_minimap.loadQvmm("/in.qvmm");
    if (loaded && !valid)
        std::abort();
    g_minimap.createMinimapGridOverlay("/in.qvmm", "grid.qvmm");
    if (loaded) {
        const auto before = snapshot();
        g_minimap.saveQvmm("out.qvmm");
        g_minimap.clean();
        if (!g_minimap.loadQvmm("/out.qvmm") || snapshot() != before)
            std::abort();
    }
    g_minimap.clean();
    clearFuzzWriteDir();
    return 0;
}
