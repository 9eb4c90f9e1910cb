#include "framework/resources/ResourceManager.h"

#include "framework/core/Logger.h"
#include "framework/util/exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <physfs.h>
#include <unistd.h>

namespace {

/// Exactly `count` bytes from the stream; a pack whose remaining data cannot fill them is truncated,
/// and fails like any read past the end instead of yielding zeros (or a huge allocation first).
std::string readExactly(FileStream& stream, uint32_t count)
{
    if (stream.size() - stream.tell() < count)
        stream.throwError("read failed");
    std::string bytes(count, '\0');
    if (count > 0 && stream.read(bytes.data(), 1, count) != count)
        stream.throwError("read failed");
    return bytes;
}

/// Writes one extracted file of the data pack straight to the disk. A PhysFS handle syncs the file to
/// the disk as it closes, which turns an extraction of thousands of small files into seconds of
/// waiting, for nothing: the folder is extracted anew at every start-up.
void writeExtractedFile(const std::string& osPath, const std::string& path, const std::string& contents)
{
    if (osPath.empty())
        stdext::throw_exception(
            fmt::format("failed to create file '{}': {}", path, PHYSFS_getErrorByCode(PHYSFS_ERR_BAD_FILENAME)));
    const int fd = ::open(osPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        stdext::throw_exception(fmt::format("failed to create file '{}': {}", path, std::strerror(errno)));
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t result = ::write(fd, contents.data() + written, contents.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0) {
            const int error = errno;
            ::close(fd);
            stdext::throw_exception(fmt::format("in file '{}': write failed: {}", path, std::strerror(error)));
        }
        written += static_cast<std::size_t>(result);
    }
    if (::close(fd) != 0)
        stdext::throw_exception(fmt::format("in file '{}': close failed: {}", path, std::strerror(errno)));
}

} // namespace

uint16_t ResourceManager::loadPack(const std::string& file, const std::string& destination, bool twoSizes,
                                   bool inMemory)
{
    if (!inMemory && !PHYSFS_mkdir(destination.c_str()))
        return 0;

    try {
        const FileStreamPtr stream = openFile(file);
        stream->setScrambled(true);
        stream->cache();

        const uint16_t header = stream->getU16();
        std::string folder;
        while (!stream->eof()) {
            const uint8_t type = stream->getU8();
            const std::string name = readExactly(*stream, stream->getU8());
            if (type == 0) {
                if (twoSizes)
                    stream->getU32();
                std::string contents = readExactly(*stream, stream->getU32());
                const std::string target = fmt::format("{}/{}/{}", destination, folder, name);
                if (inMemory) {
                    m_packs["/" + target] = std::move(contents);
                } else {
                    writeExtractedFile(getWriteDirPath(target), target, contents);
                }
            } else if (type == 1) {
                folder = name;
                if (!inMemory)
                    PHYSFS_mkdir(fmt::format("{}/{}", destination, folder).c_str());
            }
        }
        return header;
    } catch (const std::exception& e) {
        g_logger.error("Failed to extract tar '{}': {}", file, e.what());
        return 0;
    }
}

std::string ResourceManager::getPackFile(const std::string& path) const
{
    const auto it = m_packs.find(path);
    return it == m_packs.end() ? std::string() : it->second;
}

std::vector<std::string> ResourceManager::getPackModules() const
{
    std::vector<std::string> modules;
    for (const auto& [path, contents] : m_packs)
        if (path.size() >= 6 && path.rfind(".qvmod") != std::string::npos)
            modules.push_back(path);
    return modules;
}

std::vector<std::string> ResourceManager::getPackModuleFiles(const std::string& module) const
{
    const std::string prefix = "/modules/" + module + "/";
    std::vector<std::string> files;
    for (auto it = m_packs.lower_bound(prefix); it != m_packs.end() && it->first.starts_with(prefix); ++it)
        files.push_back(it->first);
    return files;
}
