#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

/// Hands out the fuzzer's bytes as the values a target needs; past the end every value is zero and every
/// text empty, so that a target never reads outside its input.
class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos >= m_size; }
    size_t remaining() const { return m_size - m_pos; }

    uint8_t u8() { return empty() ? 0 : m_data[m_pos++]; }
    uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
    uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }

    /// Up to `count` bytes.
    std::string bytes(size_t count)
    {
        count = count < remaining() ? count : remaining();
        std::string out(reinterpret_cast<const char*>(m_data + m_pos), count);
        m_pos += count;
        return out;
    }
    /// A text whose length is the next byte.
    std::string text() { return bytes(u8()); }
    std::string rest() { return bytes(remaining()); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
