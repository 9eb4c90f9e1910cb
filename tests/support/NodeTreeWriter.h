#pragma once

#include <cstdint>
#include <string>

/// Writes node-tree files: 0xFE opens a node, 0xFF closes it, and data bytes 0xFD to 0xFF are
/// escaped with 0xFD.
class NodeTreeWriter
{
public:
    NodeTreeWriter& start();
    NodeTreeWriter& end();
    NodeTreeWriter& u8(uint8_t value);
    NodeTreeWriter& u16(uint16_t value);
    NodeTreeWriter& u32(uint32_t value);
    NodeTreeWriter& text(const std::string& value);
    /// Bytes as they stand, unescaped (a file header, a damaged tree).
    NodeTreeWriter& raw(const std::string& bytes);

    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};
