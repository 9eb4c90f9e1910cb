#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QvMLNode;
class QvMLNodeArena;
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
    std::string readBlock(std::string_view marker);
    [[noreturn]] void fail(const std::string& error) const;

    QvMLDocument& m_document;
    std::string_view m_text;
    size_t m_pos = 0;
    bool m_eof = false;
    int m_line = 0;
    int m_currentDepth = 0;
    /// The chain of parents from the document down to the current parent; its size is depth + 1.
    std::vector<QvMLNode*> m_levels;
    /// The node of the last line; the tree owns it, and only a later sibling can replace it.
    QvMLNode* m_previousNode = nullptr;
    /// The document's name, shared by the sources of all its nodes.
    std::shared_ptr<const std::string> m_sourceName;
    /// Where the nodes are made; each node keeps it alive after the parser is gone.
    QvMLNodeArena* m_arena;
};
