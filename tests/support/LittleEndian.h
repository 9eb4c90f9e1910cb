#pragma once

#include <cstdint>
#include <string>

/// Appends little-endian numbers to a byte string, for the writers of binary test files.
namespace le {

inline void u8(std::string& out, uint8_t value)
{
    out.push_back(static_cast<char>(value));
}

inline void u16(std::string& out, uint16_t value)
{
    u8(out, static_cast<uint8_t>(value));
    u8(out, static_cast<uint8_t>(value >> 8));
}

inline void u32(std::string& out, uint32_t value)
{
    u16(out, static_cast<uint16_t>(value));
    u16(out, static_cast<uint16_t>(value >> 16));
}

/// A u16 length and the bytes.
inline void text(std::string& out, const std::string& value)
{
    u16(out, static_cast<uint16_t>(value.size()));
    out += value;
}

} // namespace le
