// The client map file reader on arbitrary bytes, against a small thing-type file: it either refuses the
// file or reads it, and every tile it makes holds only valid items.
#include "client/map/ClientMapFile.h"
#include "client/world/Item.h"
#include "client/world/Map.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/Tile.h"

#include "support/DatWriter.h"
#include "support/FuzzWriteDir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const bool initialised = [] {
        fuzzWriteDir();
        g_things.init();
        DatWriter dat(0x51);
        dat.item().value(0, 150).group({});
        dat.item().flag(5).group({.patternX = 4, .patternY = 2});
        dat.item().group({});
        writeFuzzFile("Velmora.dat", dat.bytes());
        g_things.loadDat("/Velmora");
        g_map.init();
        return true;
    }();
    (void)initialised;

    writeFuzzFile("in.qvcm", std::string(reinterpret_cast<const char*>(data), size));
    ClientMapFile::loadQvcm("/in.qvcm");
    for (const TilePtr& tile : g_map.getTiles()) {
        for (const ThingPtr& thing : tile->getThings()) {
            if (!thing->isItem() || !static_cast<const Item&>(*thing).isValid())
                std::abort();
        }
    }
    g_map.clean();
    clearFuzzWriteDir();
    return 0;
}
