// A node-tree file as the game's data files hold one: the first byte steers the walk, the next eight
// stand for the file's header, and the root node follows. Every node's children and data are read.

#include "framework/resources/BinaryTree.h"
#include "framework/resources/FileStream.h"
#include "framework/util/exception.h"

#include "support/FuzzInput.h"

namespace {

constexpr int kMaxWalkDepth = 64;

void walk(const BinaryTreePtr& node, uint8_t steer, int depth)
{
    try {
        switch (steer % 4) {
        case 0:
            node->getU8();
            node->getU16();
            node->getU32();
            break;
        case 1:
            node->getString();
            break;
        case 2:
            node->skip(node->getU8());
            node->getString(node->getU16());
            break;
        default:
            node->unserialize();
            break;
        }
    } catch (const stdext::exception&) {
    }
    if (depth >= kMaxWalkDepth)
        return;
    try {
        for (const BinaryTreePtr& child : node->getChildren())
            walk(child, uint8_t(steer >> 1 | steer << 7), depth + 1);
    } catch (const stdext::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t steer = input.u8();
    auto stream = std::make_shared<FileStream>("fuzz.tree", input.rest());
    try {
        stream->skip(8);
        walk(stream->getBinaryTree(), steer, 0);
    } catch (const stdext::exception&) {
    }
    return 0;
}
