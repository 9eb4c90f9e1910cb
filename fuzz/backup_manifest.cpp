// The restore manifest "/backup/restore.qvml" beside a few backup copies: restoring may only put backup
// copies into the root of the write directory, and the manifest is gone afterwards.

#include "framework/config/BackupRestore.h"
#include "framework/markup/QvUIVariables.h"

#include "support/FuzzWriteDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

const std::set<std::string> kBackups = {"backup/config.qvml", "backup/keys.qvml", "backup/sub/deep.qvml"};

std::string copyOf(const std::string& backup)
{
    return "restored: " + backup + "\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const std::string& backup : kBackups)
        writeFuzzFile(backup, copyOf(backup));
    writeFuzzFile("backup/restore.qvml", std::string(reinterpret_cast<const char*>(data), size));

    restoreFromBackup();

    if (fs::exists(fuzzWriteDir() / "backup" / "restore.qvml")) {
        std::fprintf(stderr, "the manifest was kept\n");
        std::abort();
    }
    // Everything in the write directory is a backup copy, or a plain file of the root that holds what
    // one of the files under "backup/" held.
    std::set<std::string> held = {std::string(reinterpret_cast<const char*>(data), size)};
    for (const std::string& backup : kBackups)
        held.insert(copyOf(backup));
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fuzzWriteDir())) {
        const std::string path = fs::relative(entry.path(), fuzzWriteDir()).generic_string();
        if (entry.is_directory() || kBackups.count(path))
            continue;
        const bool fromBackup =
            path.find('/') == std::string::npos && entry.is_regular_file() && held.count(readFuzzFile(path)) > 0;
        if (!fromBackup) {
            std::fprintf(stderr, "restoring wrote '%s'\n", path.c_str());
            std::abort();
        }
    }
    // Nothing may appear beside the write directory.
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzzWriteDir().parent_path())) {
        if (entry.path() != fuzzWriteDir()) {
            std::fprintf(stderr, "restoring wrote '%s' outside the write directory\n", entry.path().c_str());
            std::abort();
        }
    }

    clearFuzzWriteDir();
    g_qvUIVars.clear();
    return 0;
}
