#pragma once

#include <cstdint>
#include <string>

/// Writes minimap files for the tests, fuzz seeds and benchmarks: separate code from the reader, so
/// that one mistake is not made twice. Blocks are given as raw tile bytes (flags, colour, speed per
/// square, row by row) or as the exact bytes a record should carry.
class QvmmWriter
{
public:
    static constexpr size_t kBlockBytes = 64 * 64 * 3;

    explicit QvmmWriter(uint16_t version = 1, std::string magic = "QvMM", uint32_t flags = 0,
                        std::string description = "QvMM 1.0");

    /// Empty bytes between the header and the first record, reached through the data-start field.
    QvmmWriter& padding(size_t count);
    /// A record whose data is `tiles` compressed (at level 3 unless told otherwise).
    QvmmWriter& block(uint16_t x, uint16_t y, uint8_t z, const std::string& tiles, int level = 3);
    /// A record carrying `data` as stated, with `size` in place of its length when given.
    QvmmWriter& rawBlock(uint16_t x, uint16_t y, uint8_t z, const std::string& data, int size = -1);
    QvmmWriter& end();

    /// A block of one tile repeated.
    static std::string uniformTiles(uint8_t flags, uint8_t color, uint8_t speed);
    static std::string compress(const std::string& bytes, int level = 3);

    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};
