/*
 * Reads one node of a nested binary file through a stream shared with the node's relatives. A
 * single walk, `walkNode`, does the scanning; callers differ only in what they do with a data byte
 * or a child start. The typed getters go through `take`, which first loads the node's data and
 * then moves a cursor over that copy, so they depend on the stream only for the first call.
 * Loading and listing children both move the shared stream, so each begins by seeking to the
 * node's own start.
 */
#include "framework/resources/BinaryTree.h"

#include "framework/resources/FileStream.h"
#include "framework/util/exception.h"

#include <fmt/format.h>

BinaryTree::BinaryTree(const std::shared_ptr<FileStream>& stream) : m_stream(stream), m_startPos(stream->tell()) {}

namespace {

/// Reads from the stream's position up to and including the 0xFF that closes the node being walked.
/// `onData` receives the node's own data bytes with escapes removed; `onChild` is called just after
/// the 0xFE of each direct child. Nested nodes are counted rather than recursed into, so that a
/// crafted file cannot exhaust the stack.
template <typename OnData, typename OnChild> void walkNode(FileStream& stream, OnData&& onData, OnChild&& onChild)
{
    // Example: for `01 FE 02 FF 03 FF` the bytes 01 and 03 reach `onData`; 02 is read at depth 1
    // and dropped, and the last FF, met at depth 0, ends the walk.
    std::size_t depth = 0; // levels below the walked node
    while (true) {
        const uint8_t byte = stream.getU8();
        switch (byte) {
        case BinaryTree::kEscape: {
            // The escaped byte is consumed at every depth. Otherwise an escaped 0xFF inside a
            // child would be taken for that child's end and the depth count would go wrong.
            const uint8_t escaped = stream.getU8();
            if (depth == 0)
                onData(escaped);
            break;
        }
        case BinaryTree::kNodeStart:
            if (depth == BinaryTree::kMaxDepth)
                stdext::throw_exception(fmt::format("BinaryTree: nodes nested deeper than {}", BinaryTree::kMaxDepth));
            if (depth == 0)
                onChild();
            ++depth;
            break;
        case BinaryTree::kNodeEnd:
            if (depth == 0)
                return;
            --depth;
            break;
        default:
            if (depth == 0)
                onData(byte);
            break;
        }
    }
}

} // namespace

void BinaryTree::unserialize()
{
    // `m_pos` is -1 until the data is loaded, so a second call neither appends the bytes again nor
    // rewinds the cursor.
    if (m_pos != -1)
        return;
    m_pos = 0;
    m_stream->seek(m_startPos);
    walkNode(
        *m_stream, [this](uint8_t byte) { m_data.push_back(byte); }, [] {});
}

// Works from wherever the stream stands, without seeking to `m_startPos`, and leaves `m_data` and
// `m_pos` alone.
void BinaryTree::skipNodes()
{
    walkNode(
        *m_stream, [](uint8_t) {}, [] {});
}

BinaryTreeVec BinaryTree::getChildren()
{
    BinaryTreeVec children;
    m_stream->seek(m_startPos);
    // Each child is built while the stream stands just after its 0xFE, because its constructor
    // records that position.
    walkNode(
        *m_stream, [](uint8_t) {}, [&] { children.push_back(std::make_shared<BinaryTree>(m_stream)); });
    return children;
}

const uint8_t* BinaryTree::take(uint32_t count, const char* failure)
{
    unserialize();
    // The cursor never passes the size, so the subtraction cannot wrap. With 5 bytes loaded and
    // `m_pos` 3, a request for 4 finds 2 left and throws without moving the cursor.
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
    // The low byte comes first: `34 12` gives 0x1234.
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
    // A stored length of 0 also ends here, and the zero-byte `take` below then gives an empty
    // string.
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
