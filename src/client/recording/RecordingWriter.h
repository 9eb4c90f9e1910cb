#pragma once

#include "client/recording/RecordingFile.h"

#include <cstdint>
#include <string>
#include <string_view>

/// Builds a recording of the newest format in memory: the header with the length, the record count
/// and a zero-filled signature block, then one record per received message. The length, the count
/// and the signature are filled in place once they are known, so the bytes are always a readable
/// recording.
class RecordingWriter
{
public:
    /// Writes the header from `header`'s version, name, commit and hashes; the format is always the
    /// newest, the length and the count start at 0, the signature block unsigned.
    explicit RecordingWriter(const RecordingHeader& header);

    /// Throws stdext::exception for a payload larger than a message can be, writing nothing.
    void addRecord(uint32_t time, std::string_view payload);
    /// Rewrites the signature block; the signature must be exactly the signature size.
    void setSignature(uint32_t signedPackets, std::string_view signature, uint32_t valueA, uint32_t valueB,
                      uint32_t loginTime);
    void setLength(uint32_t seconds, uint32_t packets);

    uint32_t signatureBlockOffset() const { return m_signatureBlock; }
    const std::string& bytes() const { return m_bytes; }
    std::string release() { return std::move(m_bytes); }

private:
    void addU16(uint16_t value);
    void addU32(uint32_t value);
    void addString(std::string_view text);
    void putU32(uint32_t offset, uint32_t value);

    std::string m_bytes;
    uint32_t m_signatureBlock = 0;
};
