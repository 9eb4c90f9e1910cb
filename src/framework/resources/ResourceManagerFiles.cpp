/*
 * Reads, writes, moves, hashes and probes single files by virtual path. A content read resolves
 * the path, looks it up in the pack table and decrypts a hit, refuses a miss under the pack's
 * folder, and only then asks PhysFS. Buffer writes go to a temporary file, which replaceFile then
 * swaps over the old one through the installed renamer. Opening, reading and creating report
 * failure by throwing, while the hash and signature methods catch this and return an empty string
 * or 0. PhysFS must be initialised first, and writing needs a write directory.
 */
#include "framework/resources/ResourceManager.h"

#include "framework/core/Logger.h"
#include "framework/crypt/Crypt.h"
#include "framework/platform/Platform.h"
#include "framework/resources/DataScrambling.h"
#include "framework/util/exception.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <physfs.h>
#include <sstream>
#include <thread>
#include <vector>
#include <xxhash.h>

namespace {

std::string localTimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y%m%d_%H%M%S", &local);
    return text;
}

struct Xxh3StateFree
{
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

} // namespace

FileStreamPtr ResourceManager::openFile(const std::string& path)
{
    const std::string resolved = resolvePath(path);
    if (const auto it = m_packs.find(resolved); it != m_packs.end())
        return std::make_shared<FileStream>(resolved, g_crypt.decrypt(it->second, false));
    // The table had no such entry. While a pack is loaded the lookup ends here, so a file in a
    // mounted directory cannot stand in for a missing pack file.
    if (isPackProtected(resolved))
        stdext::throw_exception(fmt::format("unable to open file '{}': it is not a file of the pack", resolved));

    PHYSFS_File* file = PHYSFS_openRead(resolved.c_str());
    if (!file)
        stdext::throw_exception(fmt::format("unable to open file '{}': {}", resolved, physfsError()));
    return std::make_shared<FileStream>(resolved, file, false);
}

// Takes the path as it is, relative to the write directory and not to the running script; a file
// already there is truncated.
FileStreamPtr ResourceManager::createFile(const std::string& path)
{
    PHYSFS_File* file = PHYSFS_openWrite(path.c_str());
    if (!file)
        stdext::throw_exception(fmt::format("failed to create file '{}': {}", path, physfsError()));
    return std::make_shared<FileStream>(path, file, true);
}

std::string ResourceManager::readFileContents(const std::string& path)
{
    const std::string resolved = resolvePath(path);
    if (const auto it = m_packs.find(resolved); it != m_packs.end())
        return g_crypt.decrypt(it->second, false);
    if (isPackProtected(resolved))
        stdext::throw_exception(fmt::format("unable to open file '{}': it is not a file of the pack", resolved));

    PHYSFS_File* file = PHYSFS_openRead(resolved.c_str());
    if (!file)
        stdext::throw_exception(fmt::format("unable to open file '{}': {}", resolved, physfsError()));

    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    std::string contents;
    PHYSFS_getLastErrorCode(); // forget any earlier error, so that a failure below names its own
    // PhysFS gives -1 when it cannot tell the length; the read is then skipped, as the cast would
    // turn -1 into a huge size.
    bool complete = length >= 0;
    if (complete) {
        contents.resize(static_cast<std::size_t>(length));
        complete = PHYSFS_readBytes(file, contents.data(), contents.size()) == length;
    }
    // A read that delivers less than the file's length fails like a read past the end, rather than
    // handing out contents padded with zeros.
    const PHYSFS_ErrorCode code = complete ? PHYSFS_ERR_OK : PHYSFS_getLastErrorCode();
    // Nothing else owns the raw handle, so it is closed before the throw, yet after the error code
    // was taken, since closing can set an error of its own.
    PHYSFS_close(file);
    if (!complete) {
        std::string message = fmt::format("in file '{}': read failed", resolved);
        if (code != PHYSFS_ERR_OK)
            message += fmt::format(": {}", PHYSFS_getErrorByCode(code));
        stdext::throw_exception(std::move(message));
    }
    return contents;
}

void ResourceManager::readFileStream(const std::string& path, std::stringstream& stream)
{
    std::string contents = readFileContents(path);
    if (contents.empty()) {
        stream.str({});
        stream.setstate(std::ios::eofbit);
        return;
    }
    // Flags left from earlier use go first: with failbit still set, seekg would do nothing and
    // later reads would fail.
    stream.clear();
    stream.str(std::move(contents));
    stream.seekg(0, std::ios::beg);
}

// Returns true only once the bytes are written, the handle is closed and the copy has replaced the
// old file; a failure before the swap leaves the old file as it was.
bool ResourceManager::writeFileBuffer(const std::string& path, const uint8_t* data, uint32_t size)
{
    const std::string tempPath = path + ".tmp";
    PHYSFS_File* file = PHYSFS_openWrite(tempPath.c_str());
    if (!file) {
        g_logger.error("Unable to open '{}' for writing: {}", path, physfsError());
        return false;
    }
    const PHYSFS_sint64 written = PHYSFS_writeBytes(file, data, size);
    std::string error = written == PHYSFS_sint64(size) ? std::string() : physfsError();
    // The close stands first in the condition so that it also runs after a failed write. It
    // flushes what is still pending, so it can fail on its own; an earlier error is kept as the
    // cause.
    if (!PHYSFS_close(file) && error.empty())
        error = physfsError();
    if (!error.empty()) {
        g_logger.error("Unable to write '{}': {}", path, error);
        PHYSFS_delete(tempPath.c_str());
        return false;
    }
    return replaceFile(tempPath, path);
}

bool ResourceManager::writeFileContents(const std::string& path, const std::string& contents)
{
    return writeFileBuffer(path, reinterpret_cast<const uint8_t*>(contents.data()),
                           static_cast<uint32_t>(contents.size()));
}

bool ResourceManager::replaceFile(const std::string& tempPath, const std::string& path)
{
    const std::string from = getWriteDirPath(tempPath);
    const std::string to = getWriteDirPath(path);
    if (from.empty() || to.empty()) {
        g_logger.error("Unable to replace '{}' with its freshly written copy", path);
        return false;
    }

    // Up to three tries with a 20 ms pause before the second and the third, so the calling thread
    // may block for about 40 ms.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A virus scanner or an indexer may hold the file for a moment.
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (m_renameFile(from, to))
            return true;
    }

    // Last resort, and not an atomic swap like the rename. The temporary file is removed whether
    // or not the copy worked.
    const bool copied = g_platform.copyFile(from, to);
    g_platform.removeFile(from);
    if (copied) {
        g_logger.warning("Unable to swap in '{}' atomically, copied it over instead", path);
        return true;
    }
    g_logger.error("Unable to replace '{}' with its freshly written copy", path);
    return false;
}

// Copies and deletes instead of renaming, so the source may also be a pack entry or lie in any
// mounted directory. Read and write failures come out as exceptions, not as false.
bool ResourceManager::move(const std::string& from, const std::string& to)
{
    const std::string contents = readFileContents(from);
    {
        const FileStreamPtr out = createFile(to);
        out->write(contents.data(), static_cast<uint32_t>(contents.size()));
        // Closed here so that a failure to complete the copy throws before the source is deleted.
        out->close();
    }
    deleteFile(from);
    return true;
}

// PHYSFS_delete acts on the write directory alone and removes a folder only when it is empty,
// which is why deleteDirectory deletes the entries inside first.
bool ResourceManager::deleteFile(const std::string& path)
{
    return PHYSFS_delete(resolvePath(path).c_str()) != 0;
}

bool ResourceManager::makeDir(const std::string& path)
{
    return PHYSFS_mkdir(path.c_str()) != 0;
}

bool ResourceManager::createDirectory(const std::string& path)
{
    if (PHYSFS_mkdir(path.c_str()))
        return true;
    g_logger.info("Could not create directory '{}': {}", path, physfsError());
    return false;
}

bool ResourceManager::quarantineFile(const std::string& path)
{
    const std::string osPath = getWriteDirPath(path);
    if (osPath.empty() || !g_platform.fileExists(osPath))
        return false;

    // Drops leading slashes: "/a/b.dat" is cut at index 1 and becomes "a_b.dat" below. For a path
    // of slashes alone the search gives npos, which min turns into the size, so substr yields an
    // empty string instead of throwing.
    std::string flattened = path.substr(std::min(path.size(), path.find_first_not_of('/')));
    std::replace(flattened.begin(), flattened.end(), '/', '_');
    const std::string target = fmt::format("backup/corrupt/{}_{}", flattened, localTimeStamp());

    // The result can be ignored, since without the folder the rename fails and is reported below.
    PHYSFS_mkdir("backup/corrupt");
    if (m_renameFile(osPath, getWriteDirPath(target))) {
        g_logger.warning("Moved unreadable file '{}' to '{}'", path, target);
        return true;
    }
    g_logger.error("Unable to move unreadable file '{}' to '{}'", path, target);
    return false;
}

bool ResourceManager::fileExists(const std::string& path)
{
    const std::string resolved = resolvePath(path);
    if (m_packs.contains(resolved))
        return true;
    if (isPackProtected(resolved))
        return false;
    // PHYSFS_exists is true for folders as well, so they are ruled out separately.
    return PHYSFS_exists(resolved.c_str()) && !directoryExists(resolved);
}

bool ResourceManager::directoryExists(const std::string& path)
{
    const std::string resolved = resolvePath(path);
    // The closing slash keeps "/modules/ab" from matching entries of "/modules/abc/", and makes
    // "/modules" itself count as protected below.
    const std::string prefix = resolved.ends_with('/') ? resolved : resolved + "/";
    if (hasPackEntryUnder(prefix))
        return true;
    if (isPackProtected(prefix))
        return false;
    PHYSFS_Stat stat;
    return PHYSFS_stat(resolved.c_str(), &stat) && stat.filetype == PHYSFS_FILETYPE_DIRECTORY;
}

// The map is sorted, so keys sharing the prefix lie together from lower_bound on and the walk can
// stop at the first that lacks it. A key equal to the prefix does not count as something inside.
bool ResourceManager::hasPackEntryUnder(const std::string& prefix) const
{
    for (auto it = m_packs.lower_bound(prefix); it != m_packs.end() && it->first.starts_with(prefix); ++it)
        if (it->first.size() > prefix.size())
            return true;
    return false;
}

bool ResourceManager::isPackProtected(const std::string& resolvedPath) const
{
    return !m_packs.empty() && resolvedPath.starts_with("/modules/");
}

int64_t ResourceManager::getFileSize(const std::string& path)
{
    PHYSFS_Stat stat;
    if (!PHYSFS_stat(resolvePath(path).c_str(), &stat) || stat.filetype != PHYSFS_FILETYPE_REGULAR)
        return -1;
    return stat.filesize;
}

int64_t ResourceManager::getFileTime(const std::string& path)
{
    return static_cast<int64_t>(g_platform.getFileModificationTime(getRealDir(path) + "/" + path));
}

std::string ResourceManager::getFileHash(const std::string& path)
{
    // Hashed as it streams through a small buffer: reading a large data file into one fresh buffer
    // first costs more in page faults than the hash itself. The bytes are those readFileContents
    // returns, and a file that delivers fewer bytes than its length has no hash either.
    try {
        const std::unique_ptr<XXH3_state_t, Xxh3StateFree> state(XXH3_createState());
        if (!state || XXH3_128bits_reset(state.get()) != XXH_OK)
            return {};

        const std::string resolved = resolvePath(path);
        // Pack entries are hashed in decrypted form. A protected path absent from the table makes
        // readFileContents throw, which ends as an empty hash below.
        if (m_packs.contains(resolved) || isPackProtected(resolved)) {
            const std::string contents = readFileContents(resolved);
            XXH3_128bits_update(state.get(), contents.data(), contents.size());
        } else {
            PHYSFS_File* file = PHYSFS_openRead(resolved.c_str());
            if (!file)
                return {};
            const PHYSFS_sint64 length = PHYSFS_fileLength(file);
            std::vector<char> buffer(256 * 1024);
            PHYSFS_sint64 total = 0;
            PHYSFS_sint64 read = 0;
            while ((read = PHYSFS_readBytes(file, buffer.data(), buffer.size())) > 0) {
                XXH3_128bits_update(state.get(), buffer.data(), static_cast<std::size_t>(read));
                total += read;
            }
            PHYSFS_close(file);
            // A file of 600 KiB can arrive as 256, 256 and 88 KiB before a read gives 0, and the
            // total must then match the length. An unknown length of -1 never matches, so it gives
            // no hash.
            if (read < 0 || total != length)
                return {};
        }
        const XXH128_hash_t hash = XXH3_128bits_digest(state.get());
        return fmt::format("{:016x}{:016x}", hash.high64, hash.low64);
    } catch (const std::exception& e) {
        g_logger.error("Unable to hash file '{}': {}", path, e.what());
        return {};
    }
}

uint16_t ResourceManager::getFileSignature(const std::string& path, uint32_t offset, bool scrambled)
{
    try {
        const FileStreamPtr file = openFile(path);
        if (offset != 0)
            file->seek(offset);
        if (!scrambled)
            return file->getU16();
        // Low byte first: decoded bytes 0x34 and 0x12 give 0x1234. Each is XORed with the key byte
        // of its own position, and the two statements fix the order of the reads.
        const uint8_t low = file->getU8() ^ scrambling::keyByte(offset);
        // Widened before adding, so that the largest 32-bit offset does not wrap to position 0.
        const uint8_t high = file->getU8() ^ scrambling::keyByte(uint64_t(offset) + 1);
        return static_cast<uint16_t>(low | (high << 8));
    } catch (const std::exception& e) {
        g_logger.error("Failed to get file signature '{}': {}", path, e.what());
        return 0;
    }
}

// Like getFileSignature, but four bytes wide and without a scrambled form. Zero bytes in the file
// also give 0, so that result alone does not prove a failure.
uint32_t ResourceManager::getFileSignature32(const std::string& path, uint32_t offset)
{
    try {
        const FileStreamPtr file = openFile(path);
        if (offset != 0)
            file->seek(offset);
        return file->getU32();
    } catch (const std::exception& e) {
        g_logger.error("Failed to get file signature '{}': {}", path, e.what());
        return 0;
    }
}
