/*
 * Appends a client map file to one string: the constructor writes the header, and each later call
 * adds its bytes at the end. Calls therefore have to follow the file's order, with padding()
 * before the first record and end() last.
 */
#include "support/QvcmWriter.h"

#include "support/LittleEndian.h"

QvcmWriter::QvcmWriter(uint32_t datSignature, uint16_t version, std::string magic, uint16_t clientVersion,
                       const std::string& worldName)
{
    m_bytes = magic;
    le::u16(m_bytes, 0);
    le::u16(m_bytes, version);
    le::u32(m_bytes, 0);
    le::text(m_bytes, "QvCM 1.0");
    le::u32(m_bytes, datSignature);
    le::u16(m_bytes, clientVersion);
    le::text(m_bytes, worldName);
    setDataStart();
}

void QvcmWriter::setDataStart()
{
    const auto start = static_cast<uint16_t>(m_bytes.size());
    // Offsets 4 and 5 hold the field written as 0 in the constructor, which supposes a magic of
    // four bytes.
    m_bytes[4] = static_cast<char>(start & 0xFF);
    m_bytes[5] = static_cast<char>(start >> 8);
}

QvcmWriter& QvcmWriter::padding(size_t count)
{
    m_bytes.append(count, '\xCD');
    setDataStart();
    return *this;
}

QvcmWriter& QvcmWriter::tile(uint16_t x, uint16_t y, uint8_t z, const std::vector<std::pair<uint16_t, uint8_t>>& items)
{
    le::u16(m_bytes, x);
    le::u16(m_bytes, y);
    le::u8(m_bytes, z);
    for (const auto& [id, count] : items) {
        le::u16(m_bytes, id);
        le::u8(m_bytes, count);
    }
    // Stands where the next id would be, so a tile without items takes 5 + 2 = 7 bytes.
    le::u16(m_bytes, 0xFFFF);
    return *this;
}

QvcmWriter& QvcmWriter::end()
{
    le::u16(m_bytes, 0xFFFF);
    le::u16(m_bytes, 0xFFFF);
    le::u8(m_bytes, 0xFF);
    return *this;
}

QvcmWriter& QvcmWriter::raw(const std::string& bytes)
{
    m_bytes += bytes;
    return *this;
}
