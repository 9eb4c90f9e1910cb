#pragma once

#include "framework/core/LuaObject.h"
#include "framework/net/declarations.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

/// A message being built: the body is appended from buffer index 8 and the frame's headers are then
/// written in front of it (inner length, checksum, frame length) without moving the body. Positions
/// and size are 16 bits wide and wrap like the wire fields they become. No operation writes or reads
/// outside the buffer, whatever the positions were set to.
class OutputMessage : public LuaObject
{
public:
    static constexpr int BUFFER_MAXSIZE = 65536;
    static constexpr int MAX_HEADER_SIZE = 8;
    static constexpr int MAX_STRING_LENGTH = 65536;

    OutputMessage() = default;

    void reset();

    void addU8(uint8_t value) { add(value); }
    void addU16(uint16_t value) { add(value); }
    void addU32(uint32_t value) { add(value); }
    void addU64(uint64_t value) { add(value); }
    void addString(const std::string& text);
    /// Appends `count` copies of `byte`; a count of 0 or less appends nothing.
    void addPaddingBytes(int count, uint8_t byte = 0);
    /// Replaces the last `g_crypt.rsaGetSize()` bytes before the write position by their RSA encryption.
    bool encryptRsa();

    /// Prepends the Adler-32 of the message.
    void writeChecksum();
    /// Prepends the message size as u16.
    void writeMessageSize();

    /// Replaces the message by a body of n bytes at index 8 (a recorded payload being resent).
    void setBuffer(const uint8_t* bytes, std::size_t size);
    std::string getBuffer() const;
    /// The message's bytes from the header position; valid until the next change.
    const uint8_t* getHeaderBuffer() const { return m_buffer.data() + m_headerPos; }

    uint16_t getMessageSize() const { return m_messageSize; }
    /// The size is taken as is, but only while the message it describes lies inside the buffer.
    void setMessageSize(int64_t size);
    uint16_t getWritePos() const { return m_writePos; }
    /// The position is taken as is, but only a 16-bit one: the buffer ends at 65536.
    void setWritePos(int64_t position);
    uint16_t getHeaderPos() const { return m_headerPos; }

    /// Throws "OutputMessage max buffer size reached" when n more bytes do not fit after the write position.
    void checkWrite(int64_t size) const
    {
        if (size < 0 || m_writePos + size > BUFFER_MAXSIZE)
            throwFull();
    }

private:
    friend class Protocol; // encrypts in place

    template <typename T> void add(T value)
    {
        static_assert(std::is_integral_v<T> && std::endian::native == std::endian::little);
        checkWrite(sizeof(T));
        std::memcpy(m_buffer.data() + m_writePos, &value, sizeof(T));
        m_writePos += uint16_t(sizeof(T));
        m_messageSize += uint16_t(sizeof(T));
    }

    /// Throws unless the message-size bytes from the header position lie inside the buffer.
    void checkMessageBounds() const;
    /// Moves the header position down by n; throws when the header room in front is used up.
    void growHeader(int size);
    [[noreturn]] static void throwFull();

    uint16_t m_headerPos = MAX_HEADER_SIZE;
    uint16_t m_writePos = MAX_HEADER_SIZE;
    uint16_t m_messageSize = 0; ///< bytes from the header position to the write position
    std::array<uint8_t, BUFFER_MAXSIZE> m_buffer{};
};
