#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// Writes client map files for the tests and fuzz seeds: separate code from the reader.
class QvcmWriter
{
public:
    explicit QvcmWriter(uint32_t datSignature, uint16_t version = 1, std::string magic = "QvCM",
                        uint16_t clientVersion = 0, const std::string& worldName = "");

    /// Empty bytes between the header and the first record, reached through the data-start field.
    QvcmWriter& padding(size_t count);
    /// A tile record: its items as (client id, count), then the end of the items.
    QvcmWriter& tile(uint16_t x, uint16_t y, uint8_t z, const std::vector<std::pair<uint16_t, uint8_t>>& items);
    QvcmWriter& end();
    /// Raw bytes, for damaged records.
    QvcmWriter& raw(const std::string& bytes);

    const std::string& bytes() const { return m_bytes; }

private:
    void setDataStart();

    std::string m_bytes;
};
