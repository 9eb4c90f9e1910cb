/*
 * Builds a gzip-compressed tar on disk through libarchive, one entry at a time. The constructor
 * opens the output file; each adding method then makes a fresh entry, writes it to the shared
 * archive handle and returns the writer, so that calls chain. Entries land in the archive in call
 * order, so add a hard link's target before the link. Closing ends the archive and nulls the
 * handle, after which nothing more may be added.
 */
#include "support/TarGzWriter.h"

#include <archive.h>
#include <archive_entry.h>
#include <stdexcept>
#include <sys/stat.h>

namespace {

struct EntryFree
{
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

std::unique_ptr<archive_entry, EntryFree> newEntry(const std::string& path, mode_t type, mode_t permissions)
{
    std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), path.c_str());
    archive_entry_set_filetype(entry.get(), type);
    archive_entry_set_perm(entry.get(), permissions);
    // A fixed time keeps the entry's metadata independent of when the test runs.
    archive_entry_set_mtime(entry.get(), 1700000000, 0);
    return entry;
}

} // namespace

TarGzWriter::TarGzWriter(const std::string& path) : m_archive(archive_write_new())
{
    archive_write_add_filter_gzip(m_archive);
    archive_write_set_format_pax_restricted(m_archive);
    if (archive_write_open_filename(m_archive, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error("cannot create " + path + ": " + archive_error_string(m_archive));
}

TarGzWriter::~TarGzWriter()
{
    close();
}

void TarGzWriter::close()
{
    // Null after the first call, so an explicit close() followed by the destructor frees the
    // archive only once.
    if (!m_archive)
        return;
    archive_write_close(m_archive);
    archive_write_free(m_archive);
    m_archive = nullptr;
}

TarGzWriter& TarGzWriter::file(const std::string& path, const std::string& contents)
{
    auto entry = newEntry(path, AE_IFREG, 0644);
    // The tar header holds the size and precedes the data, so the size must be set before the
    // header is written.
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(contents.size()));
    if (archive_write_header(m_archive, entry.get()) != ARCHIVE_OK ||
        archive_write_data(m_archive, contents.data(), contents.size()) != static_cast<la_ssize_t>(contents.size()))
        throw std::runtime_error("cannot add " + path + ": " + archive_error_string(m_archive));
    return *this;
}

TarGzWriter& TarGzWriter::directory(const std::string& path)
{
    auto entry = newEntry(path, AE_IFDIR, 0755);
    if (archive_write_header(m_archive, entry.get()) != ARCHIVE_OK)
        throw std::runtime_error("cannot add " + path);
    return *this;
}

TarGzWriter& TarGzWriter::symlink(const std::string& path, const std::string& target)
{
    auto entry = newEntry(path, AE_IFLNK, 0777);
    // The target is stored as text and not looked up here, so it may be absolute, contain ".." or
    // name nothing.
    archive_entry_set_symlink(entry.get(), target.c_str());
    if (archive_write_header(m_archive, entry.get()) != ARCHIVE_OK)
        throw std::runtime_error("cannot add " + path);
    return *this;
}

TarGzWriter& TarGzWriter::hardlink(const std::string& path, const std::string& target)
{
    auto entry = newEntry(path, AE_IFREG, 0644);
    archive_entry_set_hardlink(entry.get(), target.c_str());
    // A hard link names another entry's path instead of carrying data, hence size 0 and no data
    // written after the header.
    archive_entry_set_size(entry.get(), 0);
    if (archive_write_header(m_archive, entry.get()) != ARCHIVE_OK)
        throw std::runtime_error("cannot add " + path);
    return *this;
}
