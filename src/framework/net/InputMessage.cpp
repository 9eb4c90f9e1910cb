/*
 * Fills the message buffer and reads back the parts that need more than a fixed-size value. A
 * frame arrives in steps: reset, setHeaderSize, fillBuffer for the header, reads that consume it,
 * then fillBuffer for the payload. The steps share the read position, which is also where
 * fillBuffer writes.
 */
#include "framework/net/InputMessage.h"

#include "framework/util/checksum.h"
#include "framework/util/exception.h"

void InputMessage::reset()
{
    m_messageSize = 0;
    m_headerPos = MAX_HEADER_SIZE;
    m_readPos = MAX_HEADER_SIZE;
}

void InputMessage::setHeaderSize(int size)
{
    if (size < 0 || size > MAX_HEADER_SIZE)
        stdext::throw_exception("InputMessage header size out of range");
    // With a size of 2 both positions become 6: the header fills bytes 6 and 7, and reading it
    // moves the read position to 8, where the payload goes.
    m_headerPos = MAX_HEADER_SIZE - size;
    m_readPos = m_headerPos;
}

void InputMessage::fillBuffer(const uint8_t* bytes, int size)
{
    if (m_readPos < 0 || size < 0)
        throwFull();
    checkWrite(int64_t(m_readPos) + size);
    // Appending twice at one read position must not let the message claim bytes past the buffer.
    checkWrite(int64_t(m_headerPos) + m_messageSize + size);
    std::memcpy(m_buffer.data() + m_readPos, bytes, size_t(size));
    m_messageSize += size;
}

void InputMessage::setBuffer(const std::string& bytes)
{
    // The header room stays reserved, so at most 65536 - 8 = 65528 bytes fit.
    checkWrite(int64_t(bytes.size()) + MAX_HEADER_SIZE);
    std::memcpy(m_buffer.data() + MAX_HEADER_SIZE, bytes.data(), bytes.size());
    m_headerPos = MAX_HEADER_SIZE;
    m_readPos = MAX_HEADER_SIZE;
    m_messageSize = int32_t(bytes.size());
}

std::string InputMessage::getBuffer() const
{
    if (m_headerPos < 0 || m_messageSize < 0 || int64_t(m_headerPos) + m_messageSize > BUFFER_MAXSIZE)
        throwEof();
    return std::string(reinterpret_cast<const char*>(m_buffer.data() + m_headerPos), size_t(m_messageSize));
}

std::string InputMessage::getString()
{
    const uint16_t length = getU16();
    checkRead(length);
    std::string text(reinterpret_cast<const char*>(m_buffer.data() + m_readPos), length);
    m_readPos += length;
    return text;
}

bool InputMessage::readChecksum()
{
    const uint32_t stored = getU32();
    // Measured after getU32, so the sum leaves out the stored value itself; the read position then
    // stays at the first summed byte.
    const int size = getUnreadSize();
    checkRead(size);
    return stdext::adler32(m_buffer.data() + m_readPos, size_t(size)) == stored;
}

void InputMessage::throwEof()
{
    stdext::throw_exception("InputMessage eof reached");
}

void InputMessage::throwFull()
{
    stdext::throw_exception("InputMessage max buffer size reached");
}
