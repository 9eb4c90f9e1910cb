// The item-file reader on arbitrary bytes, then the lookups over what it stored. Loader errors are
// logged to standard output; run with -close_fd_mask=1 to keep it quiet.
#include "client/world/ThingTypeManager.h"

#include "framework/resources/FileStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    g_things.init();
    const auto fin = std::make_shared<FileStream>("fuzz.qvb", std::string(reinterpret_cast<const char*>(data), size));
    g_things.loadQvb(fin, "fuzz.qvb");

    // Out-of-order ids must never fill the whole id range.
    if (g_things.getServerItemTypes().size() > 65536 || g_things.getClientItemTypes().size() > 65536)
        std::abort();
    for (const ItemTypePtr& itemType : g_things.getServerItemTypes()) {
        if (!itemType)
            std::abort();
        g_things.findItemTypeByClientId(itemType->getClientId());
    }
    g_things.findItemTypesByString("a");
    g_things.findItemTypeByCategory(1);
    return 0;
}
