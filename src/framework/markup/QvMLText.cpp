/*
 * Stores a text in one of three forms told apart by its last byte: in place, in a heap block it
 * owns, or as a pointer to memory it borrows. The slow paths run when the old or the new text is
 * long; they free an owned block before changing the form.
 */
#include "framework/markup/QvMLText.h"

#include <cstring>
#include <limits>
#include <stdexcept>

QvMLText::QvMLText(const QvMLText& other)
{
    // The bytes start out undefined, and assign() reads this one to decide whether something must
    // be freed.
    m_bytes[kModeByte] = 0;
    assign(other.view());
}

QvMLText& QvMLText::operator=(const QvMLText& other)
{
    if (this != &other)
        assign(other.view());
    return *this;
}

const char* QvMLText::pointer() const
{
    const char* data = nullptr;
    std::memcpy(&data, m_bytes, sizeof data);
    return data;
}

uint32_t QvMLText::size() const
{
    uint32_t size = 0;
    std::memcpy(&size, m_bytes + sizeof(const char*), sizeof size);
    return size;
}

void QvMLText::setPointer(const char* data, size_t size, unsigned char mode)
{
    const auto size32 = static_cast<uint32_t>(size);
    std::memcpy(m_bytes, &data, sizeof data);
    std::memcpy(m_bytes + sizeof data, &size32, sizeof size32);
    m_bytes[kModeByte] = mode;
}

void QvMLText::release()
{
    if (m_bytes[kModeByte] == kOwned)
        delete[] pointer();
    clearBytes();
}

void QvMLText::assignSlowly(std::string_view text)
{
    if (text.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("QvML text longer than 4 GB");
    if (text.size() <= kInlineBytes) {
        if (m_bytes[kModeByte] > kInlineBytes) {
            // Copied out first: the text may be part of the heap block that release() frees.
            unsigned char copy[kInlineBytes];
            if (!text.empty())
                std::memcpy(copy, text.data(), text.size());
            release();
            setInline({reinterpret_cast<const char*>(copy), text.size()});
        } else {
            setInline(text);
        }
        return;
    }
    // Copied before release(), as `text` may lie in the block about to be freed.
    char* data = new char[text.size()];
    std::memcpy(data, text.data(), text.size());
    release();
    setPointer(data, text.size(), kOwned);
}

void QvMLText::borrowSlowly(std::string_view text)
{
    if (text.size() <= kInlineBytes || text.size() > std::numeric_limits<uint32_t>::max()) {
        assign(text);
        return;
    }
    // Frees an owned block first, so `text` must not be part of it.
    release();
    setPointer(text.data(), text.size(), kBorrowed);
}
