#pragma once

#include "framework/markup/QvMLNode.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QvMLNode;
class QvMLNodeArena;
class QvMLText;
class QvMLDocument;

/// Reads QvML text into a document: one node per line, two spaces per level of depth, "key: value"
/// lines unique, "- value" list items, "[a, b]" inline lists, "|", "|-" and "|+" blocks, "~" nulls and
/// "//" comments. Every syntax error throws QvMLException with the line it was found on.
class QvMLParser
{
public:
    /// `text` is already prepared: no carriage returns, byte 0x01 turned into newlines.
    QvMLParser(QvMLDocument& document, std::string_view text);
    ~QvMLParser();
    QvMLParser(const QvMLParser&) = delete;
    QvMLParser& operator=(const QvMLParser&) = delete;

    void parse();

private:
    std::string_view getLine();
    int getLineDepth(std::string_view line, bool multiline) const;
    void parseLine(std::string_view line);
    void parseNode(std::string_view line);
    /// Adds `node` to the current parent.
    void addToLevel(std::shared_ptr<QvMLNode>&& node);
    /// Ends the levels deeper than `depth`, handing each its gathered children.
    void closeLevelsBelow(int depth);
    /// Reads the block's lines into m_block.
    void readBlock(std::string_view marker);
    /// Sets a node's tag or value to `text`, kept in the arena when it does not fit in place.
    void keep(QvMLText& field, std::string_view text);
    [[noreturn]] void fail(const std::string& error) const;

    QvMLDocument& m_document;
    std::string_view m_text;
    size_t m_pos = 0;
    bool m_eof = false;
    int m_line = 0;
    int m_currentDepth = 0;
    struct Level
    {
        QvMLNode* node;
        /// The node's children are gathered in m_gathered and handed over in one list when the level
        /// ends, so that its list is allocated once at its final size. Only for nodes that had no
        /// children before, and only while few: a long list goes to its node, which indexes it.
        bool gathering;
    };
    /// The chain of parents from the document down to the current parent; its size is depth + 1.
    std::vector<Level> m_levels;
    /// The children gathered for each level, by depth; the lists keep their memory for the next use.
    std::vector<std::vector<std::shared_ptr<QvMLNode>>> m_gathered;
    /// The node of the last line; the tree owns it, and only a later sibling can replace it.
    QvMLNode* m_previousNode = nullptr;
    /// The document's name, shared by the sources of all its nodes.
    QvMLNode::SourceName* m_sourceName = nullptr;
    /// Where the nodes are made; each node keeps it alive after the parser is gone.
    QvMLNodeArena* m_arena;
    /// The text of the last block, reused so that blocks cost no allocation of their own.
    std::string m_block;
};
