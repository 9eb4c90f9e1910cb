// Writes the sample folder the client starts in when no game data is at hand: the thing types with
// their sprites, a data pack with the mouse cursor, the UI pictures and the font, and the sample Lua
// modules packed as the client expects them.
//
//   velmora_sample <modules source folder> <output folder>

#include "SampleData.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <modules source folder> <output folder>\n", argv[0]);
        return 2;
    }
    try {
        const fs::path source = argv[1];
        const fs::path out = argv[2];
        if (!fs::is_directory(source))
            throw std::runtime_error("no modules folder at '" + source.string() + "'");
        fs::create_directories(out);
        writeSampleThings(out);
        writeSampleDataPack(out);
        writeSampleModules(source, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora_sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
