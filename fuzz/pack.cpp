// A pack as it is shipped, in both forms: the data pack, extracted into the write directory, and the
// modules pack, kept in memory with two size fields per file and decrypted on each read. The first byte
// chooses the form; the rest is the pack before scrambling, scrambled here as the shipped file is.

#include "framework/resources/ResourceManager.h"

#include "support/DataScrambler.h"
#include "support/FuzzInput.h"
#include "support/FuzzWriteDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const bool modules = (input.u8() & 1) != 0;
    writeFuzzFile("fuzz.pack", scrambleDataFile(input.rest()));

    // A manager of its own for each input, so that the in-memory table starts empty every time.
    ResourceManager resources;
    if (!resources.setWriteDir(fuzzWriteDirName()))
        std::abort();
    const std::string destination = modules ? "modules" : "data";
    resources.loadPack("/fuzz.pack", destination, modules, modules);

    if (modules) {
        for (const std::string& path : resources.getPackModules()) {
            try {
                (void)resources.readFileContents(path);
            } catch (const std::exception&) {
            }
        }
    } else {
        // Extraction never leaves its folder.
        for (const fs::directory_entry& entry : fs::directory_iterator(fuzzWriteDir())) {
            const std::string name = entry.path().filename().string();
            if (name != "fuzz.pack" && name != "data") {
                std::fprintf(stderr, "the pack wrote '%s' outside its folder\n", name.c_str());
                std::abort();
            }
        }
    }
    clearFuzzWriteDir();
    return 0;
}
