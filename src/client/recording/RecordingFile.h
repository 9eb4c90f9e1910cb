#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The header of a ".velcam" recording. Fields a format does not carry stay empty or 0: the hashes and
/// the commit arrive with format 2, the signed-packet count and the signature with format 3, the three
/// numbers given with the signature with format 4.
struct RecordingHeader
{
    uint32_t format = 0;
    /// Version number in bits 16 and up, season in bits 8 to 15, patch in bits 0 to 7 (format 2 and
    /// later; older files hold the plain version number).
    uint32_t version = 0;
    uint32_t seconds = 0; ///< length of the recording; 0 until it was stopped
    uint32_t packets = 0; ///< number of records; 0 until it was stopped
    std::string name;
    std::string commit;
    std::string datHash;
    std::string sprHash;
    std::string binHash;
    std::string modHash;
    uint32_t signedPackets = 0; ///< leading records the signature covers; 0 when unsigned
    std::string signature;      ///< empty or exactly kSignatureSize bytes
    uint32_t valueA = 0;
    uint32_t valueB = 0;
    uint32_t loginTime = 0;
};

/// One record: when it arrived and the message's payload. The payload points into the file's bytes
/// and stays valid while the file lives.
struct RecordingRecord
{
    uint32_t time = 0; ///< ms from the start of the recording
    std::string_view payload;
};

/// A recording read from untrusted bytes: the whole file in memory, the header read at construction,
/// then the records one by one from a read position. Nothing is ever read past the end: a header or
/// record cut short, a format this client does not know, a damaged signature field or a record larger
/// than a message can be throws `stdext::exception` with a text that says so, and the position stays
/// where the failing read began.
class RecordingFile
{
public:
    /// The format this client writes and the newest it reads.
    static constexpr uint32_t kFormat = 4;
    static constexpr uint32_t kMaxPayloadSize = 65528;
    static constexpr std::size_t kSignatureSize = 256;
    /// Header strings are capped like every string of the file system's streams.
    static constexpr std::size_t kMaxStringSize = 8191;
    /// File offsets of the length in seconds and the record count, which the recorder fills in last.
    static constexpr uint32_t kSecondsOffset = 8;
    static constexpr uint32_t kPacketsOffset = 12;

    /// Reads the header; the position is left at the first record.
    explicit RecordingFile(std::string bytes);

    const RecordingHeader& header() const { return m_header; }
    uint32_t firstRecordOffset() const { return m_firstRecord; }
    uint32_t size() const { return uint32_t(m_bytes.size()); }
    /// The whole file.
    const std::string& bytes() const { return m_bytes; }
    uint32_t tell() const { return m_position; }
    bool atEnd() const { return m_position >= m_bytes.size(); }
    /// Throws for an offset past the end.
    void seek(uint32_t offset);

    /// The time field of the next record.
    uint32_t readTime();
    /// The size field and the payload of the record whose time was just read.
    std::string_view readPayload();
    /// Both fields of the next record.
    RecordingRecord readRecord();

    /// True when the file is of the newest format and its records run exactly to the end; a record cut
    /// short makes it incomplete, a record larger than a message throws. The position is kept.
    bool isComplete();

    /// The rule for every recording name that scripts give: not empty, no "/", "\" or zero byte, and
    /// ending with ".velcam".
    static bool isValidName(std::string_view name);
    /// Throws stdext::exception, saying what a recording name must look like, for a name outside the rule.
    static void checkName(std::string_view name);

private:
    void readHeader();
    const char* take(std::size_t count, const char* whatEnds);
    uint16_t readU16(const char* whatEnds);
    uint32_t readU32(const char* whatEnds);
    std::string readString();

    std::string m_bytes;
    uint32_t m_position = 0;
    uint32_t m_firstRecord = 0;
    RecordingHeader m_header;
};
