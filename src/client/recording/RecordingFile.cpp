/*
 * Reads a recording held in memory: a header whose fields depend on its format number, then
 * records made of a 4-byte time, a 2-byte size and the payload, with all numbers little-endian.
 * The constructor parses the header and remembers where the records begin; the read methods then
 * move one shared position forward through take, which checks the remaining bytes before it
 * advances. The position never exceeds the file size, so subtracting it from the size cannot wrap
 * around.
 */
#include "client/recording/RecordingFile.h"

#include "framework/util/exception.h"

#include <fmt/format.h>

#include <limits>

namespace {

constexpr const char* kHeaderEnds = "the recording ends inside its header";
constexpr const char* kPacketEnds = "the recording ends inside a packet";

} // namespace

RecordingFile::RecordingFile(std::string bytes) : m_bytes(std::move(bytes))
{
    // Positions and sizes are uint32_t, so offsets into a larger file would wrap.
    if (m_bytes.size() > std::numeric_limits<uint32_t>::max())
        stdext::throw_exception("the recording is larger than 4 GiB");
    readHeader();
    m_firstRecord = m_position;
}

void RecordingFile::readHeader()
{
    RecordingHeader& h = m_header;
    h.format = readU32(kHeaderEnds);
    // Checked before anything else is parsed, since the format decides which fields follow: a
    // format 1 header ends right after the name.
    if (h.format > kFormat)
        stdext::throw_exception(
            fmt::format("the recording has format {}, this client reads up to {}", h.format, kFormat));
    h.version = readU32(kHeaderEnds);
    h.seconds = readU32(kHeaderEnds);
    h.packets = readU32(kHeaderEnds);
    h.name = readString();
    if (h.format >= 2) {
        h.commit = readString();
        h.datHash = readString();
        h.sprHash = readString();
        h.binHash = readString();
        h.modHash = readString();
    }
    if (h.format >= 3) {
        h.signedPackets = readU32(kHeaderEnds);
        const uint16_t length = readU16(kHeaderEnds);
        // With length 0 the take below succeeds without moving, and the signature stays empty.
        if (length != 0 && length != kSignatureSize)
            stdext::throw_exception(fmt::format("the recording has a signature of {} bytes", length));
        h.signature.assign(take(length, kHeaderEnds), length);
    }
    if (h.format >= 4) {
        h.valueA = readU32(kHeaderEnds);
        h.valueB = readU32(kHeaderEnds);
        h.loginTime = readU32(kHeaderEnds);
    }
}

void RecordingFile::seek(uint32_t offset)
{
    if (offset > m_bytes.size())
        stdext::throw_exception(fmt::format("cannot seek to {} in a recording of {} bytes", offset, m_bytes.size()));
    m_position = offset;
}

uint32_t RecordingFile::readTime()
{
    if (atEnd())
        stdext::throw_exception("the recording has no more packets");
    return readU32(kPacketEnds);
}

std::string_view RecordingFile::readPayload()
{
    const uint32_t start = m_position;
    const uint16_t size = readU16(kPacketEnds);
    // The 16-bit field can hold up to 65535, so sizes 65529 to 65535 are refused here. The
    // position goes back to the size field, where this read began.
    if (size > kMaxPayloadSize) {
        m_position = start;
        stdext::throw_exception("the recording holds a packet that is too large");
    }
    if (m_bytes.size() - m_position < size) {
        m_position = start;
        stdext::throw_exception(kPacketEnds);
    }
    return {take(size, kPacketEnds), size};
}

RecordingRecord RecordingFile::readRecord()
{
    const uint32_t start = m_position;
    RecordingRecord record;
    record.time = readTime();
    try {
        record.payload = readPayload();
    } catch (...) {
        // readPayload only goes back to the size field, so the time field is undone here and a
        // failed record leaves the position at its first byte.
        m_position = start;
        throw;
    }
    return record;
}

bool RecordingFile::isComplete()
{
    const uint32_t saved = m_position;
    m_position = m_firstRecord;
    bool complete = m_header.format == kFormat;
    // Only the sizes matter here; a cut-short record is an answer, not an error.
    while (complete && !atEnd()) {
        const std::size_t left = m_bytes.size() - m_position;
        // Time and size take 6 bytes. With 10 bytes left, a size of 4 ends exactly at the end of
        // the file, while a size of 5 makes it incomplete.
        if (left < 6) {
            complete = false;
            break;
        }
        const auto size = uint16_t(uint8_t(m_bytes[m_position + 4]) | uint8_t(m_bytes[m_position + 5]) << 8);
        if (size > kMaxPayloadSize) {
            m_position = saved;
            stdext::throw_exception("the recording holds a packet that is too large");
        }
        if (left - 6 < size)
            complete = false;
        else
            m_position += 6 + size;
    }
    m_position = saved;
    return complete;
}

bool RecordingFile::isValidName(std::string_view name)
{
    constexpr std::string_view extension = ".velcam";
    // The explicit length 3 makes the zero byte part of the searched set instead of the end of the
    // literal.
    return !name.empty() && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           name.ends_with(extension);
}

void RecordingFile::checkName(std::string_view name)
{
    if (!isValidName(name))
        stdext::throw_exception(fmt::format("the name '{}' is not a recording name: it must end with \".velcam\" and "
                                            "hold no \"/\", \"\\\" or zero byte",
                                            name));
}

const char* RecordingFile::take(std::size_t count, const char* whatEnds)
{
    if (m_bytes.size() - m_position < count)
        stdext::throw_exception(whatEnds);
    const char* at = m_bytes.data() + m_position;
    m_position += uint32_t(count);
    return at;
}

uint16_t RecordingFile::readU16(const char* whatEnds)
{
    const auto* b = reinterpret_cast<const uint8_t*>(take(2, whatEnds));
    return uint16_t(b[0] | b[1] << 8);
}

uint32_t RecordingFile::readU32(const char* whatEnds)
{
    const auto* b = reinterpret_cast<const uint8_t*>(take(4, whatEnds));
    // Each byte is widened before its shift, since a high byte shifted by 24 as an int would reach
    // the sign bit. The bytes 10 27 00 00 give 0x2710, which is 10000.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

std::string RecordingFile::readString()
{
    const uint16_t length = readU16(kHeaderEnds);
    if (length > kMaxStringSize)
        stdext::throw_exception("read failed because string is too big");
    return std::string(take(length, kHeaderEnds), length);
}
