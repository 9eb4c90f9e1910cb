/*
 * Gives fuzz targets one scratch directory that both plain file streams and g_resources use. Each
 * public function reaches it through scratch(), so whichever is called first also initialises the
 * resource manager. Files stay from one input to the next until clearFuzzWriteDir() empties the
 * directory.
 */
#include "support/FuzzWriteDir.h"

#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include "support/TempDir.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ScratchResources
{
    ScratchResources()
    {
        write = temp.path() / "write";
        fs::create_directories(write);
        g_resources.init(g_platform.getProgramFile(), "velmora");
        if (!g_resources.setWriteDir(write.string() + "/"))
            throw std::runtime_error("cannot use the scratch write directory");
    }
    // The whole scratch tree goes at exit; the write directory inside it is all that targets touch.
    TempDir temp;
    fs::path write;
};

ScratchResources& scratch()
{
    // Built on the first call only; if the constructor throws, the next call tries again.
    static ScratchResources resources;
    return resources;
}

} // namespace

const fs::path& fuzzWriteDir()
{
    return scratch().write;
}

std::string fuzzWriteDirName()
{
    return fuzzWriteDir().string() + "/";
}

void clearFuzzWriteDir()
{
    // Paths are gathered first, because whether a directory_iterator notices entries removed
    // during its walk is unspecified.
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzzWriteDir()))
        entries.push_back(entry.path());
    // A failed removal is passed over and the remaining entries are still tried.
    std::error_code ignored;
    for (const fs::path& entry : entries)
        fs::remove_all(entry, ignored);
}

void writeFuzzFile(const std::string& name, const std::string& bytes)
{
    const fs::path path = fuzzWriteDir() / name;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string readFuzzFile(const std::string& name)
{
    std::ifstream in(fuzzWriteDir() / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
