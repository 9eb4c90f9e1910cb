// An update archive (tar, gzip-compressed or not) extracted into a folder of the write directory: no
// entry may land outside that folder, whatever paths and links the archive holds.

#include "framework/resources/ResourceManager.h"

#include "support/FuzzWriteDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

/// Extraction may leave folders without write or search permission; the next input needs a clean place.
void makeRemovable(const fs::path& path)
{
    std::error_code ignored;
    if (!fs::is_directory(fs::symlink_status(path, ignored)))
        return;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const fs::directory_entry& entry : fs::directory_iterator(path, ignored))
        makeRemovable(entry.path());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    writeFuzzFile("update.tar.gz", std::string(reinterpret_cast<const char*>(data), size));
    const fs::path destination = fuzzWriteDir() / "update";
    fs::create_directories(destination);
    g_resources.extractArchive((fuzzWriteDir() / "update.tar.gz").string(), destination.string());

    for (const fs::directory_entry& entry : fs::directory_iterator(fuzzWriteDir())) {
        const std::string name = entry.path().filename().string();
        if (name != "update.tar.gz" && name != "update") {
            std::fprintf(stderr, "the archive wrote '%s' outside its folder\n", name.c_str());
            std::abort();
        }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzzWriteDir().parent_path())) {
        if (entry.path() != fuzzWriteDir()) {
            std::fprintf(stderr, "the archive wrote '%s' outside the write directory\n", entry.path().c_str());
            std::abort();
        }
    }
    makeRemovable(destination);
    clearFuzzWriteDir();
    return 0;
}
