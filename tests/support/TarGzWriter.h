#pragma once

#include <memory>
#include <string>

struct archive;

/// Writes gzip-compressed tar archives with libarchive's writer, including the entries a hostile
/// archive would carry (absolute and ".." paths, symbolic and hard links).
class TarGzWriter
{
public:
    explicit TarGzWriter(const std::string& path);
    ~TarGzWriter();

    TarGzWriter& file(const std::string& path, const std::string& contents);
    TarGzWriter& directory(const std::string& path);
    TarGzWriter& symlink(const std::string& path, const std::string& target);
    TarGzWriter& hardlink(const std::string& path, const std::string& target);
    /// Finishes the archive; also done by the destructor.
    void close();

private:
    archive* m_archive = nullptr;
};
