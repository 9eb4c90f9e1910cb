#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

/// The text of a node's tag or value in 16 bytes, since a parsed file holds tens of thousands of them:
/// up to 15 bytes in place, longer text either on the heap or borrowed from memory that lives at least
/// as long as the node (the parse memory of its own document). A copy always owns its text.
class QvMLText
{
public:
    /// Texts up to this long are kept in place.
    static constexpr size_t kInlineBytes = 15;

    QvMLText() { m_bytes[kModeByte] = 0; }
    QvMLText(const QvMLText& other);
    QvMLText& operator=(const QvMLText& other);
    ~QvMLText() { release(); }

    std::string_view view() const
    {
        const unsigned char mode = m_bytes[kModeByte];
        if (mode <= kInlineBytes)
            return {reinterpret_cast<const char*>(m_bytes), mode};
        return {pointer(), size()};
    }
    bool empty() const { return m_bytes[kModeByte] == 0 || (m_bytes[kModeByte] > kInlineBytes && size() == 0); }

    /// Keeps a copy of `text`, which may be part of this very text.
    void assign(std::string_view text);
    /// Refers to `text` without copying it when it is long; the caller guarantees that it outlives
    /// this object.
    void borrow(std::string_view text);

private:
    static constexpr size_t kModeByte = 15;
    static constexpr unsigned char kBorrowed = 0x80;
    static constexpr unsigned char kOwned = 0x81;

    const char* pointer() const;
    uint32_t size() const;
    void setPointer(const char* data, size_t size, unsigned char mode);
    void setInline(std::string_view text);
    void release();

    /// In place: the bytes, then the length in the last byte. Otherwise: the pointer, the length as a
    /// 32-bit number, and kBorrowed or kOwned in the last byte.
    alignas(8) unsigned char m_bytes[16];
};
