#pragma once

#include "framework/resources/DataBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BinaryTree;
class FileStream;
using BinaryTreePtr = std::shared_ptr<BinaryTree>;
using BinaryTreeVec = std::vector<BinaryTreePtr>;

/// One node of a node-tree file: 0xFE, data bytes and child nodes in any order, 0xFF; 0xFD escapes
/// the byte after it. A node keeps only its start until its data or children are asked for, and
/// keeps its stream alive. Getters throw `stdext::exception` when the node's data runs out, and
/// every walk over the file throws one when nodes nest deeper than `kMaxDepth`.
class BinaryTree
{
public:
    static constexpr uint8_t kEscape = 0xFD;
    static constexpr uint8_t kNodeStart = 0xFE;
    static constexpr uint8_t kNodeEnd = 0xFF;
    /// Deepest nesting below a node that a walk accepts; real files stay a handful of levels deep.
    static constexpr std::size_t kMaxDepth = 1024;

    /// `stream` is positioned just after the node's 0xFE.
    explicit BinaryTree(const std::shared_ptr<FileStream>& stream);

    /// The child nodes in file order, made anew on every call and not yet read.
    BinaryTreeVec getChildren();
    /// Loads the node's own data bytes, once.
    void unserialize();
    /// Passes over the rest of one node, its 0xFF included.
    void skipNodes();

    uint8_t getU8();
    uint16_t getU16();
    uint32_t getU32();
    /// A text of `length` bytes; 0 means that a 16-bit length precedes it.
    std::string getString(uint16_t length = 0);
    void skip(uint32_t count);
    /// How far the node's own data has been read, and its whole size: a reader of records stops
    /// when the one reaches the other. Both load the data.
    uint32_t tell();
    uint32_t size();

private:
    const uint8_t* take(uint32_t count, const char* failure);

    std::shared_ptr<FileStream> m_stream;
    DataBuffer<uint8_t> m_data;
    int32_t m_pos = -1;
    uint32_t m_startPos = 0;
};
