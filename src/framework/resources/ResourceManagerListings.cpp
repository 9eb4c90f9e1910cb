#include "framework/resources/ResourceManager.h"

#include "framework/core/Logger.h"
#include "framework/platform/Platform.h"
#include "framework/util/string.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <filesystem>
#include <memory>
#include <physfs.h>
#include <set>

namespace fs = std::filesystem;

namespace {

struct ArchiveReaderFree
{
    void operator()(archive* reader) const { archive_read_free(reader); }
};

struct ArchiveWriterFree
{
    void operator()(archive* writer) const { archive_write_free(writer); }
};

} // namespace

std::vector<std::string> ResourceManager::listDirectoryFiles(const std::string& directory)
{
    const std::string resolved = resolvePath(directory);
    const std::string prefix = resolved.ends_with('/') ? resolved : resolved + "/";
    std::set<std::string> names;

    if (!isPackProtected(prefix)) {
        char** files = PHYSFS_enumerateFiles(resolved.c_str());
        if (files) {
            for (char** file = files; *file; ++file)
                names.insert(*file);
            PHYSFS_freeList(files);
        }
    }
    for (auto it = m_packs.lower_bound(prefix); it != m_packs.end() && it->first.starts_with(prefix); ++it) {
        const std::string rest = it->first.substr(prefix.size());
        std::string name = rest.substr(0, rest.find('/'));
        if (!name.empty())
            names.insert(std::move(name));
    }
    return {names.begin(), names.end()};
}

std::vector<std::string> ResourceManager::getDirectoryFiles(const std::string& directory, bool namesOnly,
                                                            bool recursive, bool includeDirectories)
{
    return listOsDirectory(directory, namesOnly, recursive, includeDirectories, true);
}

std::vector<std::string> ResourceManager::listOsDirectory(const std::string& directory, bool namesOnly, bool recursive,
                                                          bool includeDirectories, bool mount)
{
    std::vector<std::string> entries;
    if (!fs::exists(directory))
        return entries;

    if (mount) {
        std::string searchPath = directory;
        std::replace(searchPath.begin(), searchPath.end(), '\\', '/');
        addSearchPath(searchPath, true);
    }

    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        // The native form keeps the directory's text as it was given (doubled separators too), which
        // deleteDirectory relies on to cut the folder's path off again.
        const std::string text = namesOnly ? entry.path().filename().string() : entry.path().string();
        if (recursive && entry.is_directory()) {
            const std::vector<std::string> inner =
                listOsDirectory(entry.path().string(), namesOnly, recursive, includeDirectories, mount);
            entries.insert(entries.end(), inner.begin(), inner.end());
            if (includeDirectories)
                entries.push_back(text);
        } else {
            entries.push_back(text);
        }
    }
    return entries;
}

bool ResourceManager::deleteDirectory(const std::string& folder)
{
    std::string osPath = fmt::format("{}/{}", m_writeDir, folder);
    std::replace(osPath.begin(), osPath.end(), '\\', '/');

    // Listed without mounting: the folder is about to go, and mounting it and its sub-folders at the
    // front would leave them shadowing the paths of whatever is extracted there next.
    for (const std::string& entry : listOsDirectory(osPath, false, true, true, false)) {
        const std::vector<std::string> pieces = stdext::split(entry, osPath);
        if (pieces.size() >= 2)
            deleteFile(fmt::format("{}/{}", folder, pieces[1]));
    }
    return deleteFile(folder);
}

void ResourceManager::removeFilesByExt(const std::string& directory, const std::string& ending)
{
    for (const std::string& name : getDirectoryFiles(directory, true, false, false))
        if (name.ends_with(ending))
            g_platform.removeFile(fmt::format("{}/{}", directory, name));
}

void ResourceManager::renameFilesByExt(const std::string& directory, const std::string& oldEnding,
                                       const std::string& newEnding)
{
    for (const std::string& name : getDirectoryFiles(directory, true, false, false)) {
        if (!name.ends_with(oldEnding))
            continue;
        std::string newName = name;
        stdext::replace_all(newName, oldEnding, newEnding);
        g_platform.renameFile(fmt::format("{}/{}", directory, name), fmt::format("{}/{}", directory, newName));
    }
}

bool ResourceManager::extractArchive(const std::string& archivePath, const std::string& destination)
{
    // The free functions close the archives too, so every way out below releases both.
    const std::unique_ptr<archive, ArchiveReaderFree> reader(archive_read_new());
    const std::unique_ptr<archive, ArchiveWriterFree> writer(archive_write_disk_new());
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    // Absolute entry paths are refused below, before the destination is put in front of them; the
    // library keeps refusing ".." parts and writes through symbolic links.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_ACL |
                                                     ARCHIVE_EXTRACT_FFLAGS | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    archive_write_disk_set_standard_lookup(writer.get());

    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 16384) != ARCHIVE_OK) {
        g_logger.info("Failed to open archive '{}' for reading", archivePath);
        return false;
    }

    // The library checks every part of the paths it writes, so the destination itself is given
    // without symbolic links or ".." parts; it names the same directory.
    std::error_code error;
    std::string root = fs::weakly_canonical(fs::absolute(destination, error), error).generic_string();
    if (error)
        root = destination;
    while (!root.empty() && root.back() == '/')
        root.pop_back();

    while (true) {
        archive_entry* entry = nullptr;
        const int result = archive_read_next_header(reader.get(), &entry);
        if (result == ARCHIVE_EOF)
            return true;
        if (result < ARCHIVE_WARN) {
            g_logger.info("Failed to read archive header from '{}'", archivePath);
            return false;
        }

        const char* ownPath = archive_entry_pathname(entry);
        const std::string entryPath = ownPath ? ownPath : "";
        const char* hardlink = archive_entry_hardlink(entry);
        // An entry (or the entry a hard link names) with an absolute path or a ".." part would land
        // outside the destination.
        const auto escapes = [](std::string_view path) { return path.starts_with('/') || hasParentPart(path); };
        if (entryPath.empty() || escapes(entryPath) || (hardlink && escapes(hardlink))) {
            g_logger.info("Failed to write archive header for '{}': {}", archivePath, entryPath);
            return false;
        }
        archive_entry_set_pathname(entry, fmt::format("{}/{}", root, entryPath).c_str());
        // A hard link names another entry of the archive, which now lives under the destination too.
        if (hardlink)
            archive_entry_set_hardlink(entry, fmt::format("{}/{}", root, hardlink).c_str());

        if (archive_write_header(writer.get(), entry) < 0) {
            g_logger.info("Failed to write archive header for '{}': {}", archivePath, entryPath);
            return false;
        }

        if (archive_entry_filetype(entry) == AE_IFREG && archive_entry_size(entry) > 0) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int read = ARCHIVE_OK;
            while ((read = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                if (archive_write_data_block(writer.get(), block, size, offset) < 0) {
                    read = ARCHIVE_FATAL;
                    break;
                }
            }
            if (read != ARCHIVE_EOF) {
                g_logger.info("Failed to copy archive data from '{}'", archivePath);
                return false;
            }
        }

        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
            g_logger.info("Failed to finish writing archive data in '{}': {}", archivePath, entryPath);
            return false;
        }
    }
}
