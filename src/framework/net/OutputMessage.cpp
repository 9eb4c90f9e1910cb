/*
 * Appends values to a fixed buffer and then frames them in place. Appending moves the write
 * position and the message size up together, while the header writers move the header position
 * down from 8 and enlarge the size by the same amount. A length or checksum covers what is there
 * when it is written, so the order of calls decides what each one counts.
 */
#include "framework/net/OutputMessage.h"

#include "framework/crypt/Crypt.h"
#include "framework/util/checksum.h"
#include "framework/util/exception.h"

#include <fmt/format.h>

void OutputMessage::reset()
{
    // The buffer's old bytes stay until they are overwritten. The 8 bytes left in front hold
    // exactly 2 + 4 + 2 bytes of headers.
    m_headerPos = MAX_HEADER_SIZE;
    m_writePos = MAX_HEADER_SIZE;
    m_messageSize = 0;
}

void OutputMessage::addString(const std::string& text)
{
    if (text.size() > size_t(MAX_STRING_LENGTH))
        stdext::throw_exception(fmt::format("string length > {}", MAX_STRING_LENGTH));
    // Counts the two length bytes too, so prefix and text go in together or not at all: from write
    // position 8 the longest text that fits is 65526 bytes.
    checkWrite(int64_t(text.size()) + 2);
    addU16(uint16_t(text.size()));
    std::memcpy(m_buffer.data() + m_writePos, text.data(), text.size());
    m_writePos += uint16_t(text.size());
    m_messageSize += uint16_t(text.size());
}

void OutputMessage::addPaddingBytes(int count, uint8_t byte)
{
    if (count <= 0)
        return;
    checkWrite(count);
    std::memset(m_buffer.data() + m_writePos, byte, size_t(count));
    m_writePos += uint16_t(count);
    m_messageSize += uint16_t(count);
}

bool OutputMessage::encryptRsa()
{
    const int size = g_crypt.rsaGetSize();
    // The block must also lie after the start of the buffer, whatever the write position was set to.
    if (m_messageSize < size || m_writePos < size)
        stdext::throw_exception("insufficient bytes in buffer to encrypt");
    if (!g_crypt.rsaEncrypt(m_buffer.data() + m_writePos - size, size_t(size)))
        stdext::throw_exception("rsa encryption failed");
    return true;
}

void OutputMessage::writeChecksum()
{
    checkMessageBounds();
    // Taken before the header grows, so the checksum does not cover its own four bytes.
    const uint32_t checksum = stdext::adler32(m_buffer.data() + m_headerPos, m_messageSize);
    growHeader(4);
    std::memcpy(m_buffer.data() + m_headerPos, &checksum, 4);
}

void OutputMessage::writeMessageSize()
{
    checkMessageBounds();
    const uint16_t size = m_messageSize;
    growHeader(2);
    std::memcpy(m_buffer.data() + m_headerPos, &size, 2);
}

void OutputMessage::setBuffer(const uint8_t* bytes, std::size_t size)
{
    // Compared at full width first: a size near 2^64 would turn negative in the conversion below
    // and could pass.
    if (size > size_t(BUFFER_MAXSIZE))
        throwFull();
    checkWrite(int64_t(size) + MAX_HEADER_SIZE);
    std::memcpy(m_buffer.data() + MAX_HEADER_SIZE, bytes, size);
    m_headerPos = MAX_HEADER_SIZE;
    m_writePos = MAX_HEADER_SIZE;
    m_messageSize = uint16_t(size);
}

std::string OutputMessage::getBuffer() const
{
    checkMessageBounds();
    return std::string(reinterpret_cast<const char*>(m_buffer.data() + m_headerPos), m_messageSize);
}

void OutputMessage::setMessageSize(int64_t size)
{
    if (size < 0 || m_headerPos + size > BUFFER_MAXSIZE)
        stdext::throw_exception("OutputMessage message size out of range");
    m_messageSize = uint16_t(size);
}

void OutputMessage::setWritePos(int64_t position)
{
    if (position < 0 || position >= BUFFER_MAXSIZE)
        stdext::throw_exception("OutputMessage write position out of range");
    m_writePos = uint16_t(position);
}

void OutputMessage::checkMessageBounds() const
{
    if (m_headerPos + m_messageSize > BUFFER_MAXSIZE)
        stdext::throw_exception("OutputMessage size exceeds the buffer");
}

void OutputMessage::growHeader(int size)
{
    // Checked before subtracting, because a header position of 2 less 4 would wrap to 65534.
    if (m_headerPos < size)
        stdext::throw_exception("OutputMessage has no room left for headers");
    m_headerPos -= uint16_t(size);
    m_messageSize += uint16_t(size);
}

void OutputMessage::throwFull()
{
    stdext::throw_exception("OutputMessage max buffer size reached");
}
