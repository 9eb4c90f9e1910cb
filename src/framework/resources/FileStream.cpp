/*
 * Gives one interface to two kinds of stream: an uncached one passes each operation to its PhysFS
 * handle, a cached one works on `m_data` at `m_position`. `cache` switches from the first to the
 * second, and the scrambling flag matters only there, so it must be set beforehand. Cached typed
 * reads go through `takeCached`, and cached writes end in `write`, which changes memory only until
 * `flush` copies the buffer to the file. Failures are gathered in `throwError`, which adds the
 * stream's name.
 */
#include "framework/resources/FileStream.h"

#include "framework/resources/BinaryTree.h"
#include "framework/resources/DataScrambling.h"
#include "framework/util/exception.h"

#include <cstring>
#include <fmt/format.h>
#include <physfs.h>
#include <sys/mman.h>

namespace {

uint16_t readLE16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// The bytes are widened to 32 bits before shifting, since a byte of 0x80 or more shifted by 24
// would not fit a signed int.
uint32_t readLE32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

/// Asks for huge pages under a large buffer before it is first touched: a data file of tens of
/// megabytes otherwise costs one page fault per 4 KiB, which takes longer than reading it.
void adviseHugePages(void* data, std::size_t size)
{
    constexpr std::uintptr_t kHugePage = 2 << 20;
    // The start is rounded up and the end down, so only whole 2 MiB pages inside the buffer are
    // named. A 5 MiB buffer at address 3 MiB covers 3 to 8 and advises 4 to 8; a 1 MiB buffer
    // there gives 4 to 4 and is left alone.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace

FileStream::FileStream(std::string name, const std::string& data) : m_name(std::move(name)), m_caching(true)
{
    m_data.append(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

FileStream::FileStream(std::string name, PHYSFS_File* file, bool writeable)
    : m_name(std::move(name)), m_file(file), m_writeable(writeable)
{}

FileStream::~FileStream()
{
    // Failure is not reported here, because an exception leaving a destructor ends the program.
    closeHandle(false);
}

void FileStream::cache()
{
    // Neither case reads anything: a writeable stream starts collecting writes in its buffer, and
    // a stream without a handle has only its buffer to work on.
    if (m_writeable || !m_file) {
        m_caching = true;
        return;
    }

    // Taken before the seek to 0, since reading the whole file moves the handle to its end.
    // Lengths above `UINT32_MAX` are refused because `m_position` has 32 bits.
    const PHYSFS_sint64 position = PHYSFS_tell(m_file);
    const PHYSFS_sint64 length = PHYSFS_fileLength(m_file);
    if (position < 0 || length < 0 || length > PHYSFS_sint64(UINT32_MAX) || !PHYSFS_seek(m_file, 0))
        throwError("unable to read file data", true);

    m_data.reserve(static_cast<std::size_t>(length));
    // Must stand between `reserve` and `resize`: the first fixes the address, and the second fills
    // the buffer with zeros and so touches its pages, after which the advice comes too late.
    adviseHugePages(m_data.data(), static_cast<std::size_t>(length));
    m_data.resize(static_cast<std::size_t>(length), 0);
    PHYSFS_getLastErrorCode(); // forget any earlier error, so that a failure below names its own
    // A file that delivers fewer bytes than its length (it shrank, or the archive is damaged) must
    // not pass as a file that ends in zeros.
    if (PHYSFS_readBytes(m_file, m_data.data(), PHYSFS_uint64(length)) != length) {
        m_data.clear();
        // Fetching the code also clears it in PhysFS, so it is put back for `throwError` to fetch
        // again. A short read that set no error gives a message without PhysFS text.
        const PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
        PHYSFS_setErrorCode(code);
        throwError("unable to read file data", code != PHYSFS_ERR_OK);
    }

    m_position = static_cast<uint32_t>(position);
    m_caching = true;
    closeHandle(true);
    // The buffer begins at the start of the file, hence position 0 and not `m_position`; the key
    // depends on the absolute position.
    if (m_scrambled)
        scrambling::apply(m_data.data(), m_data.size(), 0);
}

// Cached writes are dropped along with the buffer, so `flush` has to come first if they are to
// reach the file.
void FileStream::close()
{
    closeHandle(true);
    m_data.clear();
    m_position = 0;
}

void FileStream::closeHandle(bool reportFailure)
{
    // After shut-down PhysFS is gone and so are its handles.
    if (!m_file || !PHYSFS_isInit())
        return;
    // `m_file` is cleared only after a successful close, so a failed one can be tried again by a
    // later call.
    if (!PHYSFS_close(m_file)) {
        if (reportFailure)
            throwError("close failed", true);
        return;
    }
    m_file = nullptr;
}

void FileStream::flush()
{
    if (!m_writeable)
        throwError("filestream is not writeable");
    if (!m_file)
        return;
    if (m_caching) {
        // The whole buffer is written from the file's start on every flush, so a second flush
        // overwrites the first instead of appending to it.
        if (!PHYSFS_seek(m_file, 0))
            throwError("flush seek failed", true);
        if (PHYSFS_writeBytes(m_file, m_data.data(), m_data.size()) != PHYSFS_sint64(m_data.size()))
            throwError("flush write failed", true);
    }
    if (!PHYSFS_flush(m_file))
        throwError("flush failed", true);
}

// With 10 bytes left, a request for 5 items of 4 bytes returns 2. The cached form then advances by
// 8 and leaves the last 2 bytes unread.
uint32_t FileStream::read(void* buffer, uint32_t size, uint32_t count)
{
    if (size == 0)
        return 0;
    if (!m_caching) {
        const PHYSFS_sint64 delivered = PHYSFS_readBytes(m_file, buffer, PHYSFS_uint64(size) * count);
        if (delivered < 0)
            throwReadError();
        return static_cast<uint32_t>(delivered / size);
    }

    // `m_position` never exceeds the buffer's size; `seek`, `skip`, `takeCached` and `write` all
    // keep this rule, and the unsigned subtractions here and in `takeCached` rely on it.
    const uint32_t available = static_cast<uint32_t>(m_data.size()) - m_position;
    const uint32_t items = std::min(count, available / size);
    if (items > 0)
        std::memcpy(buffer, m_data.data() + m_position, std::size_t(items) * size);
    m_position += items * size;
    return items;
}

// The pointer leads into `m_data` and holds only until the buffer grows or is cleared, so callers
// use it at once.
const uint8_t* FileStream::takeCached(uint32_t count)
{
    if (m_data.size() - m_position < count)
        throwError("read failed");
    const uint8_t* bytes = m_data.data() + m_position;
    m_position += count;
    return bytes;
}

void FileStream::write(const void* buffer, uint32_t count)
{
    if (!m_caching) {
        if (PHYSFS_writeBytes(m_file, buffer, count) != PHYSFS_sint64(count))
            throwError("write failed", true);
        return;
    }
    const std::size_t end = std::size_t(m_position) + count;
    if (end > m_data.size()) {
        // `resize` alone would reserve exactly `end` and reallocate on every small write. Growing
        // first doubles the capacity: the 65th byte takes it from 64 to 128.
        m_data.grow(end);
        m_data.resize(end);
    }
    // Bytes under the position are overwritten and only the excess extends the buffer: 4 bytes at
    // position 8 of 10 replace two and add two.
    if (count > 0)
        std::memcpy(m_data.data() + m_position, buffer, count);
    m_position = static_cast<uint32_t>(end);
}

void FileStream::seek(uint32_t position)
{
    if (!m_caching) {
        if (!PHYSFS_seek(m_file, position))
            throwError("seek failed", true);
        return;
    }
    // A position equal to the size is allowed; it is the end of the data, where `eof` is true.
    if (position > m_data.size())
        throwError("seek failed");
    m_position = position;
}

void FileStream::skip(uint32_t count)
{
    if (!m_caching) {
        if (!PHYSFS_seek(m_file, PHYSFS_uint64(PHYSFS_tell(m_file)) + count))
            throwError("seek failed", true);
        return;
    }
    // Added in 64 bits, so that a large `count` cannot wrap round and pass the check.
    if (uint64_t(m_position) + count > m_data.size())
        throwError("seek failed");
    m_position += count;
}

uint32_t FileStream::size()
{
    return m_caching ? static_cast<uint32_t>(m_data.size()) : static_cast<uint32_t>(PHYSFS_fileLength(m_file));
}

uint32_t FileStream::tell()
{
    return m_caching ? m_position : static_cast<uint32_t>(PHYSFS_tell(m_file));
}

bool FileStream::eof()
{
    return m_caching ? m_position >= m_data.size() : PHYSFS_eof(m_file) != 0;
}

uint8_t FileStream::getU8()
{
    if (m_caching)
        return *takeCached(1);
    uint8_t value = 0;
    if (PHYSFS_readBytes(m_file, &value, 1) != 1)
        throwReadError();
    return value;
}

uint16_t FileStream::getU16()
{
    if (m_caching)
        return readLE16(takeCached(2));
    PHYSFS_uint16 value = 0;
    if (!PHYSFS_readULE16(m_file, &value))
        throwReadError();
    return value;
}

uint32_t FileStream::getU32()
{
    if (m_caching)
        return readLE32(takeCached(4));
    PHYSFS_uint32 value = 0;
    if (!PHYSFS_readULE32(m_file, &value))
        throwReadError();
    return value;
}

int32_t FileStream::get32()
{
    if (m_caching)
        return static_cast<int32_t>(readLE32(takeCached(4)));
    PHYSFS_sint32 value = 0;
    if (!PHYSFS_readSLE32(m_file, &value))
        throwReadError();
    return value;
}

std::string FileStream::getString()
{
    const uint16_t length = getU16();
    if (length == 0)
        return {};
    // Checked before the uncached read below, which fills a stack buffer sized by this limit.
    if (length > kMaxStringLength)
        throwError("read failed because string is too big");
    if (m_caching) {
        const uint8_t* bytes = takeCached(length);
        return std::string(reinterpret_cast<const char*>(bytes), length);
    }
    char buffer[kMaxStringLength + 1];
    if (PHYSFS_readBytes(m_file, buffer, length) != length)
        throwReadError();
    return std::string(buffer, length);
}

// Consumes the 0xFE, so the new node records the position just after it. The node shares ownership
// of this stream and reads from it later, moving its position.
BinaryTreePtr FileStream::getBinaryTree()
{
    const uint8_t first = getU8();
    if (first != BinaryTree::kNodeStart)
        stdext::throw_exception(fmt::format("failed to read node start (getBinaryTree): {}", first));
    return std::make_shared<BinaryTree>(selfAs<FileStream>());
}

void FileStream::addU8(uint8_t value)
{
    // Written at the position like the wider values, so that a write after a seek lands there.
    write(&value, 1);
}

void FileStream::addU16(uint16_t value)
{
    if (!m_caching) {
        if (!PHYSFS_writeULE16(m_file, value))
            throwError("write failed", true);
        return;
    }
    // Low byte first, the order `readLE16` expects: 0x1234 is stored as `34 12`.
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    write(bytes, 2);
}

void FileStream::addU32(uint32_t value)
{
    if (!m_caching) {
        if (!PHYSFS_writeULE32(m_file, value))
            throwError("write failed", true);
        return;
    }
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    write(bytes, 4);
}

// Writes the layout `getString` reads: "abc" becomes `03 00 61 62 63`, and an empty text just `00
// 00`. A text meant for `getString` must keep within `kMaxStringLength`.
void FileStream::addString(const std::string& text)
{
    addU16(static_cast<uint16_t>(text.size()));
    write(text.data(), static_cast<uint32_t>(text.size()));
}

void FileStream::throwReadError() const
{
    if (m_file && PHYSFS_eof(m_file))
        throwError(fmt::format("read failed: {}", PHYSFS_getErrorByCode(PHYSFS_ERR_PAST_EOF)));
    throwError("read failed", true);
}

void FileStream::throwError(const std::string& message, bool withPhysfsError) const
{
    std::string text = fmt::format("in file '{}': {}", m_name, message);
    if (withPhysfsError) {
        // The PhysFS code is the last one set on this thread and is cleared by being fetched, so
        // no other PhysFS call may come between the failure and this line.
        const char* physfsText = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
        text += ": ";
        text += physfsText ? physfsText : "unknown error";
    }
    stdext::throw_exception(std::move(text));
}
