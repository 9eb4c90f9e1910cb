/*
 * Appends a minimap file to one string, header first and then one record per call, with zlib
 * compressing the tile data. The records follow in call order, so padding() belongs before the
 * first of them and end() after the last.
 */
#include "support/QvmmWriter.h"

#include "support/LittleEndian.h"

#include <zlib.h>

#include <stdexcept>

QvmmWriter::QvmmWriter(uint16_t version, std::string magic, uint32_t flags, std::string description)
{
    m_bytes = magic;
    le::u16(m_bytes, 0);
    le::u16(m_bytes, version);
    le::u32(m_bytes, flags);
    le::text(m_bytes, description);
    // The field was written as 0 because the header's length is known only once the description is
    // in; offsets 4 and 5 are right for a magic of four bytes.
    const auto start = static_cast<uint16_t>(m_bytes.size());
    m_bytes[4] = static_cast<char>(start & 0xFF);
    m_bytes[5] = static_cast<char>(start >> 8);
}

QvmmWriter& QvmmWriter::padding(size_t count)
{
    m_bytes.append(count, '\xAB');
    const auto start = static_cast<uint16_t>(m_bytes.size());
    m_bytes[4] = static_cast<char>(start & 0xFF);
    m_bytes[5] = static_cast<char>(start >> 8);
    return *this;
}

QvmmWriter& QvmmWriter::block(uint16_t x, uint16_t y, uint8_t z, const std::string& tiles, int level)
{
    return rawBlock(x, y, z, compress(tiles, level));
}

QvmmWriter& QvmmWriter::rawBlock(uint16_t x, uint16_t y, uint8_t z, const std::string& data, int size)
{
    le::u16(m_bytes, x);
    le::u16(m_bytes, y);
    le::u8(m_bytes, z);
    // Any size from 0 up replaces the true length in the field alone; the data still follows
    // whole.
    le::u16(m_bytes, static_cast<uint16_t>(size < 0 ? data.size() : size_t(size)));
    m_bytes += data;
    return *this;
}

QvmmWriter& QvmmWriter::end()
{
    le::u16(m_bytes, 0xFFFF);
    le::u16(m_bytes, 0xFFFF);
    le::u8(m_bytes, 0xFF);
    return *this;
}

std::string QvmmWriter::uniformTiles(uint8_t flags, uint8_t color, uint8_t speed)
{
    std::string tiles;
    tiles.reserve(kBlockBytes);
    // 12288 / 3 = 4096 turns, one for each square of a 64 by 64 block.
    for (size_t i = 0; i < kBlockBytes / 3; ++i) {
        tiles.push_back(static_cast<char>(flags));
        tiles.push_back(static_cast<char>(color));
        tiles.push_back(static_cast<char>(speed));
    }
    return tiles;
}

std::string QvmmWriter::compress(const std::string& bytes, int level)
{
    // The worst-case size for this input, so the output cannot run out of room; compress2 then
    // sets length to the bytes really used, and the resize below cuts off the rest.
    uLongf length = compressBound(uLong(bytes.size()));
    std::string out(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(bytes.data()),
                  uLong(bytes.size()), level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(length);
    return out;
}
