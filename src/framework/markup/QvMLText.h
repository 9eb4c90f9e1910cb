#pragma once

#include "framework/util/smallcopy.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

/// The text of a node's tag or value in 16 bytes, since a parsed file holds tens of thousands of them:
/// up to 15 bytes in place, longer text either on the heap or borrowed from memory that lives at least
/// as long as the node (the parse memory of its own document). A copy always owns its text.
class QvMLText
{
public:
    /// Texts up to this long are kept in place.
    static constexpr size_t kInlineBytes = 15;

    QvMLText() { clearBytes(); }
    QvMLText(const QvMLText& other);
    QvMLText& operator=(const QvMLText& other);
    ~QvMLText()
    {
        if (m_bytes[kModeByte] == kOwned)
            release();
    }

    std::string_view view() const
    {
        const unsigned char mode = m_bytes[kModeByte];
        if (mode <= kInlineBytes)
            return {reinterpret_cast<const char*>(m_bytes), mode};
        return {pointer(), size()};
    }
    /// Long texts are never empty: only texts longer than kInlineBytes leave their place.
    bool empty() const { return m_bytes[kModeByte] == 0; }

    /// Texts up to kInlineBytes are in place with their unused bytes zero, and only they are, so that
    /// two of them compare as two words.
    bool operator==(const QvMLText& other) const
    {
        if (m_bytes[kModeByte] <= kInlineBytes || other.m_bytes[kModeByte] <= kInlineBytes)
            return std::memcmp(m_bytes, other.m_bytes, sizeof m_bytes) == 0;
        return view() == other.view();
    }

    /// Keeps a copy of `text`, which may be part of this very text.
    void assign(std::string_view text)
    {
        if (text.size() <= kInlineBytes && m_bytes[kModeByte] <= kInlineBytes)
            setInline(text);
        else
            assignSlowly(text);
    }
    /// Refers to `text` without copying it when it is long; the caller guarantees that it outlives
    /// this object.
    void borrow(std::string_view text)
    {
        if (text.size() <= kInlineBytes && m_bytes[kModeByte] <= kInlineBytes)
            setInline(text);
        else
            borrowSlowly(text);
    }

private:
    static constexpr size_t kModeByte = 15;
    static constexpr unsigned char kBorrowed = 0x80;
    static constexpr unsigned char kOwned = 0x81;

    const char* pointer() const;
    uint32_t size() const;
    void setPointer(const char* data, size_t size, unsigned char mode);
    void clearBytes()
    {
        const uint64_t zero = 0;
        std::memcpy(m_bytes, &zero, sizeof zero);
        std::memcpy(m_bytes + sizeof zero, &zero, sizeof zero);
    }
    /// `text` may be a part of these very bytes.
    void setInline(std::string_view text)
    {
        unsigned char copy[16] = {};
        const size_t size = text.size();
        copySmall(copy, text.data(), size);
        copy[kModeByte] = static_cast<unsigned char>(size);
        std::memcpy(m_bytes, copy, sizeof copy);
    }
    void assignSlowly(std::string_view text);
    void borrowSlowly(std::string_view text);
    void release();

    /// In place: the bytes, then the length in the last byte. Otherwise: the pointer, the length as a
    /// 32-bit number, and kBorrowed or kOwned in the last byte.
    alignas(8) unsigned char m_bytes[16];
};
