/*
 * Packs the regular files lying directly in each subfolder of the source into one archive, with
 * one pack folder per subfolder; loose files beside the subfolders and anything nested deeper are
 * left out.
 */
#include "SampleData.h"

#include "framework/crypt/CryptSettings.h"

#include "support/Files.h"
#include "support/PackWriter.h"

#include <algorithm>
#include <vector>

namespace fs = std::filesystem;

// Folders and files in name order, so that the pack is the same on every build.
void writeSampleModules(const fs::path& source, const fs::path& out)
{
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(source))
        if (entry.is_directory())
            folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());

    PackWriter pack(0x0102, crypt_settings::fileKey());
    for (const fs::path& folder : folders) {
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        // Has to come before the folder's files, as file() is given a bare file name that doesn't
        // say which folder it belongs to.
        pack.folder(folder.filename().string());
        for (const fs::path& file : files)
            pack.file(file.filename().string(), readFile(file));
    }
    pack.save((out / "Velmora.mod").string());
}
