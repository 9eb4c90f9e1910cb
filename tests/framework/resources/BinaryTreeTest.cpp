/*
 * Builds small node trees byte by byte and checks what comes back when they are read through a
 * FileStream. A tree is written with NodeTreeWriter, wrapped in a named in-memory stream and
 * entered through getBinaryTree(). That call fails on a bad first byte but leaves the node's
 * content unread until a getter or getChildren() asks for it. Damage inside a node therefore shows
 * up at those later calls.
 */
#include "framework/resources/BinaryTree.h"
#include "framework/resources/FileStream.h"
#include "framework/util/exception.h"

#include "support/Failure.h"
#include "support/NodeTreeWriter.h"

#include <gtest/gtest.h>

namespace {

// The local stream handle is gone when this returns, yet tests go on reading from the node, so the
// node itself has to keep the stream alive. The name "tree" is what stream errors quote.
BinaryTreePtr rootOf(const std::string& bytes)
{
    return std::make_shared<FileStream>("tree", bytes)->getBinaryTree();
}

TEST(BinaryTreeTest, DataSkipsChildrenAndEscapes)
{
    NodeTreeWriter writer;
    writer.start().u8(0x01).u8(0xFF).u8(0x02).start().u8(0x07).end().u8(0x03).end();
    // 0xFE opens a node, 0xFF closes it and 0xFD escapes the byte after it, so the data byte 0xFF
    // is stored as FD FF.
    ASSERT_EQ(writer.bytes(), std::string("\xFE\x01\xFD\xFF\x02\xFE\x07\xFF\x03\xFF", 10));

    const BinaryTreePtr root = rootOf(writer.bytes());
    const BinaryTreeVec children = root->getChildren();
    ASSERT_EQ(children.size(), 1u);
    // The root's data is 01 FF 02 03 with the child cut out and the escape removed; read low byte
    // first that is 0x0302FF01. Those four bytes use the node up, so the next getter fails.
    EXPECT_EQ(root->getU32(), 0x0302FF01u);
    EXPECT_EQ(failure([&] { root->getU8(); }), "BinaryTree: getU8 failed");
    EXPECT_EQ(children[0]->getU8(), 0x07);
    EXPECT_TRUE(children[0]->getChildren().empty());
}

TEST(BinaryTreeTest, ChildrenInFileOrderAndLazyData)
{
    NodeTreeWriter writer;
    writer.raw("HDR").start();
    for (uint32_t i = 0; i < 3; ++i) {
        // Stored low byte first the value is i, FF, FE, FD: the three marker bytes in a row, which
        // have to be escaped.
        writer.start().u32(0xFDFEFF00 + i).text("item").start().u16(i).end().end();
    }
    writer.end();

    auto stream = std::make_shared<FileStream>("tree", writer.bytes());
    stream->skip(3);
    const BinaryTreePtr root = stream->getBinaryTree();
    EXPECT_EQ(failure([&] { root->getU8(); }), "BinaryTree: getU8 failed");
    const BinaryTreeVec items = root->getChildren();
    ASSERT_EQ(items.size(), 3u);
    // Read backwards: every node seeks to its own start.
    for (uint32_t i = 3; i-- > 0;) {
        const BinaryTreeVec inner = items[i]->getChildren();
        ASSERT_EQ(inner.size(), 1u);
        EXPECT_EQ(inner[0]->getU16(), i);
        EXPECT_EQ(items[i]->getU32(), 0xFDFEFF00 + i);
        EXPECT_EQ(items[i]->getString(), "item");
    }
}

TEST(BinaryTreeTest, GetterFailures)
{
    NodeTreeWriter lengthFirst;
    lengthFirst.start().u8(0x02).u8(0x00).u8('A').u8('B').end();
    const BinaryTreePtr text = rootOf(lengthFirst.bytes());
    EXPECT_EQ(text->getString(), "AB");
    EXPECT_EQ(failure([&] { text->getU8(); }), "BinaryTree: getU8 failed");

    NodeTreeWriter twoBytes;
    twoBytes.start().u8('A').u8('B').end();
    // With an explicit length no length prefix is read: 3 characters are asked of a node that
    // holds 2.
    EXPECT_EQ(failure([&] { rootOf(twoBytes.bytes())->getString(3); }),
              "BinaryTree: getString failed: string length exceeded buffer size.");
    EXPECT_EQ(failure([&] { rootOf(twoBytes.bytes())->getU32(); }), "BinaryTree: getU32 failed");
    EXPECT_EQ(failure([&] { rootOf(std::string("\xFE\x01\xFF", 3))->getU16(); }), "BinaryTree: getU16 failed");

    const BinaryTreePtr skipping = rootOf(twoBytes.bytes());
    skipping->skip(2);
    EXPECT_EQ(failure([&] { skipping->skip(1); }), "BinaryTree: seek failed");
}

TEST(BinaryTreeTest, DamagedTrees)
{
    EXPECT_EQ(failure([] { rootOf(std::string("\x00\xFE", 2)); }), "failed to read node start (getBinaryTree): 0");
    // A file that ends inside a node fails in the stream's own read.
    const BinaryTreePtr truncated = rootOf(std::string("\xFE\x01\x02\xFE\x03", 5));
    EXPECT_EQ(failure([&] { truncated->getU8(); }), "in file 'tree': read failed");
    EXPECT_EQ(failure([&] { truncated->getChildren(); }), "in file 'tree': read failed");
    EXPECT_EQ(failure([] { rootOf(std::string("\xFE\x01\xFD", 3))->getU8(); }), "in file 'tree': read failed");
}

// A crafted file of nothing but node starts must fail with a message, not exhaust the stack.
TEST(BinaryTreeTest, DeepNestingFailsCleanly)
{
    NodeTreeWriter deep;
    deep.raw(std::string(9, '\0'));
    for (int i = 0; i < 160000; ++i)
        deep.start();

    auto stream = std::make_shared<FileStream>("deep", deep.bytes());
    stream->skip(9);
    const BinaryTreePtr root = stream->getBinaryTree();
    const std::string tooDeep = "BinaryTree: nodes nested deeper than 1024";
    EXPECT_EQ(failure([&] { root->getU8(); }), tooDeep);
    EXPECT_EQ(failure([&] { root->getChildren(); }), tooDeep);
    EXPECT_EQ(failure([&] { std::make_shared<FileStream>("deep", deep.bytes())->getBinaryTree(); }),
              "failed to read node start (getBinaryTree): 0");

    // The limit counts nesting, not nodes: as deep as allowed still reads, siblings do not add up.
    NodeTreeWriter nested;
    nested.start().u8(0x2A);
    for (int i = 0; i < 1024; ++i)
        nested.start().u8(0xFE);
    // Each round closes one level and adds an empty sibling there. The root ends up with 2048
    // nodes below it but a depth of 1024, and with two direct children: the chain and the last
    // empty node.
    for (int i = 0; i < 1024; ++i)
        nested.end().start().end();
    nested.u8(0x2B).end();
    const BinaryTreePtr ok = rootOf(nested.bytes());
    EXPECT_EQ(ok->getU16(), 0x2B2A);
    EXPECT_EQ(ok->getChildren().size(), 2u);
}

} // namespace
