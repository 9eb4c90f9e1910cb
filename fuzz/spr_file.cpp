// The sprite-file reader on arbitrary bytes: every id of the table and a few past it decode into a
// 32 x 32 picture or nothing. Decoding errors are logged to standard output; run with
// -close_fd_mask=1 to keep it quiet.
#include "client/world/SpriteManager.h"

#include "framework/image/Image.h"
#include "framework/resources/FileStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const auto fin = std::make_shared<FileStream>("fuzz.spr", std::string(reinterpret_cast<const char*>(data), size));
    if (!g_sprites.loadSpr(fin, "fuzz.spr"))
        return 0;

    const uint32_t count = static_cast<uint32_t>(g_sprites.getSpritesCount());
    for (uint32_t id = 0; id <= std::min<uint32_t>(count, 256) + 2; ++id) {
        if (const ImagePtr image = g_sprites.getSpriteImage(id)) {
            if (image->getWidth() != 32 || image->getHeight() != 32 || image->getPixels().size() != 4096)
                std::abort();
        }
    }
    g_sprites.getSpriteImage(0xFFFFFFFF);
    g_sprites.unload();
    return 0;
}
