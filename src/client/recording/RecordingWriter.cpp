/*
 * Serialises a recording into one growing byte string, low byte first, with each text preceded by
 * its two-byte length. The constructor lays down the whole header, with zeros where the length,
 * the record count and the signature belong, and records are then appended behind it. Those zeros
 * are later overwritten in place, so the length and the signature can be set before or after the
 * records without moving a byte.
 */
#include "client/recording/RecordingWriter.h"

#include "framework/util/exception.h"

#include <fmt/format.h>

#include <algorithm>

RecordingWriter::RecordingWriter(const RecordingHeader& header)
{
    addU32(RecordingFile::kFormat);
    addU32(header.version);
    addU32(0);
    addU32(0);
    addString(header.name);
    addString(header.commit);
    addString(header.datHash);
    addString(header.sprHash);
    addString(header.binHash);
    addString(header.modHash);
    // Remembered because the texts before it vary in length, so the block has no fixed offset.
    m_signatureBlock = uint32_t(m_bytes.size());
    addU32(0);
    // Written at its full size so that setSignature can copy over it without shifting what
    // follows.
    addString(std::string(RecordingFile::kSignatureSize, '\0'));
    addU32(0);
    addU32(0);
    addU32(0);
}

void RecordingWriter::addRecord(uint32_t time, std::string_view payload)
{
    // Checked before the first append, so a refused packet leaves no half-written record behind.
    if (payload.size() > RecordingFile::kMaxPayloadSize)
        stdext::throw_exception("the recording holds a packet that is too large");
    addU32(time);
    addU16(uint16_t(payload.size()));
    m_bytes.append(payload);
}

void RecordingWriter::setSignature(uint32_t signedPackets, std::string_view signature, uint32_t valueA, uint32_t valueB,
                                   uint32_t loginTime)
{
    if (signature.size() != RecordingFile::kSignatureSize)
        stdext::throw_exception(
            fmt::format("a recording signature has {} bytes, not {}", signature.size(), RecordingFile::kSignatureSize));
    uint32_t at = m_signatureBlock;
    putU32(at, signedPackets);
    at += 4 + 2; // the signature's length field already holds the one accepted length
    std::copy(signature.begin(), signature.end(), m_bytes.begin() + at);
    at += uint32_t(signature.size());
    putU32(at, valueA);
    putU32(at + 4, valueB);
    putU32(at + 8, loginTime);
}

void RecordingWriter::setLength(uint32_t seconds, uint32_t packets)
{
    putU32(RecordingFile::kSecondsOffset, seconds);
    putU32(RecordingFile::kPacketsOffset, packets);
}

void RecordingWriter::addU16(uint16_t value)
{
    m_bytes += char(value & 0xFF);
    m_bytes += char(value >> 8);
}

// Low byte first: 0x01020304 goes out as 04 03 02 01.
void RecordingWriter::addU32(uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        m_bytes += char((value >> shift) & 0xFF);
}

void RecordingWriter::addString(std::string_view text)
{
    // The reader caps header strings; a longer one would make the whole file unreadable.
    if (text.size() > RecordingFile::kMaxStringSize)
        stdext::throw_exception(fmt::format("a recording header text of {} bytes is too long", text.size()));
    addU16(uint16_t(text.size()));
    m_bytes.append(text);
}

// The four bytes from `offset` must have been written already: this replaces them and never grows
// m_bytes.
void RecordingWriter::putU32(uint32_t offset, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        m_bytes[offset++] = char((value >> shift) & 0xFF);
}
