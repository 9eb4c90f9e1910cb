/*
 * Builds a node tree in memory as a chain of calls that append to one string. Markers and `raw` go
 * in as they are, while numbers and text pass through `u8`, the one place where escaping happens.
 */
#include "support/NodeTreeWriter.h"

NodeTreeWriter& NodeTreeWriter::start()
{
    m_bytes.push_back(static_cast<char>(0xFE));
    return *this;
}

NodeTreeWriter& NodeTreeWriter::end()
{
    m_bytes.push_back(static_cast<char>(0xFF));
    return *this;
}

NodeTreeWriter& NodeTreeWriter::u8(uint8_t value)
{
    // Data that looks like a marker or the escape itself gets a 0xFD in front: 0xFE becomes FD FE,
    // while 0xFC stays one byte.
    if (value >= 0xFD)
        m_bytes.push_back(static_cast<char>(0xFD));
    m_bytes.push_back(static_cast<char>(value));
    return *this;
}

NodeTreeWriter& NodeTreeWriter::u16(uint16_t value)
{
    // Low byte first, each escaped separately: 0x01FF is written as FD FF 01.
    return u8(value & 0xFF).u8(value >> 8);
}

NodeTreeWriter& NodeTreeWriter::u32(uint32_t value)
{
    return u16(value & 0xFFFF).u16(value >> 16);
}

NodeTreeWriter& NodeTreeWriter::text(const std::string& value)
{
    // The length counts the bytes before escaping, so a reader must unescape as it counts.
    u16(static_cast<uint16_t>(value.size()));
    for (char c : value)
        u8(static_cast<uint8_t>(c));
    return *this;
}

NodeTreeWriter& NodeTreeWriter::raw(const std::string& bytes)
{
    m_bytes += bytes;
    return *this;
}
