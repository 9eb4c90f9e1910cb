#pragma once

#include "framework/core/LuaObject.h"
#include "framework/net/declarations.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

/// The bytes of one received frame, handed out as little-endian values. The first 8 bytes of the
/// buffer are room for the frame's headers, so that after they are consumed the payload starts at
/// index 8. Every read is bounds-checked ("InputMessage eof reached"): nothing a peer sends or a
/// script asks reads outside the buffer.
class InputMessage : public LuaObject
{
public:
    static constexpr int BUFFER_MAXSIZE = 65536;
    static constexpr int MAX_HEADER_SIZE = 8;

    InputMessage() = default;

    void reset();
    /// Places the read and header position n bytes in front of the payload; 0 <= n <= 8.
    void setHeaderSize(int size);
    /// Appends n bytes at the read position (which stays put) and grows the message by n.
    void fillBuffer(const uint8_t* bytes, int size);
    void setBuffer(const std::string& bytes);
    std::string getBuffer() const;

    uint8_t getU8() { return get<uint8_t>(); }
    uint16_t getU16() { return get<uint16_t>(); }
    uint32_t getU32() { return get<uint32_t>(); }
    uint64_t getU64() { return get<uint64_t>(); }
    int8_t getS8() { return get<int8_t>(); }
    int16_t getS16() { return get<int16_t>(); }
    int32_t getS32() { return get<int32_t>(); }
    int64_t getS64() { return get<int64_t>(); }
    /// u16 length, then the bytes; when the bytes are missing the length stays consumed.
    std::string getString();

    uint8_t peekU8() { return peek<uint8_t>(); }
    uint16_t peekU16() { return peek<uint16_t>(); }
    uint32_t peekU32() { return peek<uint32_t>(); }
    uint64_t peekU64() { return peek<uint64_t>(); }
    int8_t peekS8() { return peek<int8_t>(); }
    int16_t peekS16() { return peek<int16_t>(); }
    int32_t peekS32() { return peek<int32_t>(); }
    int64_t peekS64() { return peek<int64_t>(); }

    /// Moves the read position forward over `count` bytes of the message; a count that leaves the
    /// message fails like a read ("InputMessage eof reached") and moves nothing, so that the sizes
    /// below stay inside the message whatever a script or a peer asks to skip.
    void skipBytes(int count)
    {
        checkRead(count);
        m_readPos += count;
    }

    /// Moves the read position back to an earlier point of the message, given as a read size
    /// (`getReadSize`); a point after the current one or before the message fails like a read.
    void rewindTo(int readSize)
    {
        if (readSize < 0 || readSize > getReadSize())
            throwEof();
        m_readPos = m_headerPos + readSize;
    }

    /// Consumes the stored u32 Adler-32 and compares it with the checksum of the rest of the message.
    bool readChecksum();

    // The read position never leaves [header position, header position + message size].
    int getReadSize() const { return m_readPos - m_headerPos; }
    int getUnreadSize() const { return m_messageSize - getReadSize(); }
    int getMessageSize() const { return m_messageSize; }
    bool eof() const { return getReadSize() >= m_messageSize; }

    /// Throws "InputMessage eof reached" unless n more bytes lie inside both the message and the buffer.
    void checkRead(int64_t size) const
    {
        // Compared unsigned: a position before the header or a negative size becomes huge and
        // fails. The message always lies inside the buffer (header position in [0, 8] and header
        // position + message size <= 65536), so staying inside the message keeps inside the buffer.
        if (uint64_t(int64_t(m_readPos) - m_headerPos) + uint64_t(size) > uint64_t(m_messageSize))
            throwEof();
    }
    /// Throws "InputMessage max buffer size reached" when size > 65536.
    static void checkWrite(int64_t size)
    {
        if (size > BUFFER_MAXSIZE)
            throwFull();
    }

private:
    friend class Protocol; // decrypts in place and drops the padding

    template <typename T> T get()
    {
        static_assert(std::is_integral_v<T> && std::endian::native == std::endian::little);
        checkRead(sizeof(T));
        T value;
        std::memcpy(&value, m_buffer.data() + m_readPos, sizeof(T));
        m_readPos += int32_t(sizeof(T));
        return value;
    }

    template <typename T> T peek()
    {
        T value = get<T>();
        m_readPos -= int32_t(sizeof(T));
        return value;
    }

    [[noreturn]] static void throwEof();
    [[noreturn]] static void throwFull();

    int32_t m_headerPos = MAX_HEADER_SIZE;
    int32_t m_readPos = MAX_HEADER_SIZE;
    /// Valid bytes from the header position, headers included; never past the end of the buffer.
    int32_t m_messageSize = 0;
    std::array<uint8_t, BUFFER_MAXSIZE> m_buffer{};
};
