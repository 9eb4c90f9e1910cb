#include "framework/resources/BinaryTree.h"

#include "framework/resources/FileStream.h"
#include "framework/util/exception.h"

BinaryTree::BinaryTree(const std::shared_ptr<FileStream>& stream) : m_stream(stream), m_startPos(stream->tell()) {}

void BinaryTree::unserialize()
{
    if (m_pos != -1)
        return;
    m_pos = 0;
    m_stream->seek(m_startPos);
    while (true) {
        const uint8_t byte = m_stream->getU8();
        switch (byte) {
        case kEscape:
            m_data.push_back(m_stream->getU8());
            break;
        case kNodeStart:
            skipNodes();
            break;
        case kNodeEnd:
            return;
        default:
            m_data.push_back(byte);
            break;
        }
    }
}

void BinaryTree::skipNodes()
{
    while (true) {
        switch (m_stream->getU8()) {
        case kEscape:
            m_stream->getU8();
            break;
        case kNodeStart:
            skipNodes();
            break;
        case kNodeEnd:
            return;
        default:
            break;
        }
    }
}

BinaryTreeVec BinaryTree::getChildren()
{
    BinaryTreeVec children;
    m_stream->seek(m_startPos);
    while (true) {
        switch (m_stream->getU8()) {
        case kEscape:
            m_stream->getU8();
            break;
        case kNodeStart: {
            auto child = std::make_shared<BinaryTree>(m_stream);
            children.push_back(child);
            child->skipNodes();
            break;
        }
        case kNodeEnd:
            return children;
        default:
            break;
        }
    }
}

const uint8_t* BinaryTree::take(uint32_t count, const char* failure)
{
    unserialize();
    if (m_data.size() - static_cast<std::size_t>(m_pos) < count)
        stdext::throw_exception(failure);
    const uint8_t* bytes = m_data.data() + m_pos;
    m_pos += static_cast<int32_t>(count);
    return bytes;
}

uint8_t BinaryTree::getU8()
{
    return *take(1, "BinaryTree: getU8 failed");
}

uint16_t BinaryTree::getU16()
{
    const uint8_t* bytes = take(2, "BinaryTree: getU16 failed");
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t BinaryTree::getU32()
{
    const uint8_t* bytes = take(4, "BinaryTree: getU32 failed");
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

std::string BinaryTree::getString(uint16_t length)
{
    if (length == 0)
        length = getU16();
    const uint8_t* bytes = take(length, "BinaryTree: getString failed: string length exceeded buffer size.");
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

void BinaryTree::skip(uint32_t count)
{
    take(count, "BinaryTree: seek failed");
}

uint32_t BinaryTree::tell()
{
    unserialize();
    return static_cast<uint32_t>(m_pos);
}

uint32_t BinaryTree::size()
{
    unserialize();
    return static_cast<uint32_t>(m_data.size());
}
