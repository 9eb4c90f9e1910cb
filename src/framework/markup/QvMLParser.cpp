/*
 * Turns indented text into a tree of nodes under the document. parse() takes one line at a time;
 * parseLine() compares its depth with that of the node before and opens or closes levels, and
 * parseNode() builds the node and hands it to the current level. New parents collect their
 * children in m_gathered until their level closes, so m_levels, m_gathered and m_currentDepth must
 * move together. Texts are copied into the node or the arena, so nodes do not refer to the input.
 */
#include "framework/markup/QvMLParser.h"

#include "framework/markup/QvMLDocument.h"
#include "framework/markup/QvMLException.h"
#include "framework/markup/QvMLNodeArena.h"

#include <cstring>

namespace {

bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isBlockMarker(std::string_view value)
{
    return value == "|" || value == "|-" || value == "|+";
}

} // namespace

QvMLParser::QvMLParser(QvMLDocument& document, std::string_view text)
    : m_document(document), m_text(text), m_arena(QvMLNodeArena::create())
{}

QvMLParser::~QvMLParser()
{
    m_arena->release();
}

void QvMLParser::parse()
{
    m_sourceName = m_arena->keepSourceName(m_document.source());
    m_levels.push_back({&m_document, false});
    do {
        parseLine(getLine());
    } while (!m_eof);
    closeLevelsBelow(0);
}

// Works from the deepest level up and leaves depth + 1 entries: with levels 0 to 3 open, depth 1
// closes 3 and then 2.
void QvMLParser::closeLevelsBelow(int depth)
{
    while (m_levels.size() > static_cast<size_t>(depth) + 1) {
        const Level& level = m_levels.back();
        if (level.gathering)
            level.node->adoptChildren(m_gathered[m_levels.size() - 1], m_arena);
        m_levels.pop_back();
    }
}

void QvMLParser::addToLevel(QvMLNodePtr&& node)
{
    Level& level = m_levels.back();
    if (level.gathering) {
        QvMLNodeList& gathered = m_gathered[m_levels.size() - 1];
        // Once the next child would bring the list to kIndexFrom, the gathered ones are handed
        // over, and this and later children go directly to the node.
        if (gathered.size() + 1 < QvMLNode::kIndexFrom) {
            QvMLNode::addScannedTo(gathered, std::move(node));
            return;
        }
        level.node->adoptChildren(gathered, m_arena);
        level.gathering = false;
    }
    level.node->addChild(std::move(node));
}

std::string_view QvMLParser::getLine()
{
    ++m_line;
    // readBlock() may ask for a line after the last one, when its marker stood on that last line.
    if (m_pos > m_text.size()) {
        m_eof = true;
        return {};
    }
    const char* start = m_text.data() + m_pos;
    const auto* newline = static_cast<const char*>(std::memchr(start, '\n', m_text.size() - m_pos));
    if (!newline) {
        // The last line has no newline after it: reading it reaches the end of the input.
        std::string_view line = m_text.substr(m_pos);
        m_pos = m_text.size() + 1;
        m_eof = true;
        return line;
    }
    const size_t length = static_cast<size_t>(newline - start);
    std::string_view line = m_text.substr(m_pos, length);
    m_pos += length + 1;
    return line;
}

int QvMLParser::getLineDepth(std::string_view line, bool multiline) const
{
    size_t spaces = 0;
    while (spaces < line.size() && line[spaces] == ' ')
        ++spaces;
    const int depth = static_cast<int>(spaces / 2);
    // Lines deeper than the block's node are content, so odd spaces or a tab after the required
    // indent must pass: at current depth 1, five spaces give depth 2 and return here.
    if (multiline && depth > m_currentDepth)
        return depth;
    if (spaces < line.size() && line[spaces] == '\t')
        fail("indentation with tabs are not allowed");
    if (spaces % 2 != 0)
        fail("must indent every 2 spaces");
    return depth;
}

void QvMLParser::parseLine(std::string_view line)
{
    const int depth = getLineDepth(line, false);
    line = trimmed(line);
    if (line.empty() || line.starts_with("//"))
        return;

    if (depth == m_currentDepth + 1) {
        // An indented line needs a node above it to belong to.
        if (!m_previousNode)
            fail("invalid indentation depth, are you indenting correctly?");
        // A parent that already took children from an inline list such as "[a, b]" does not
        // gather; further ones are added to it directly.
        m_levels.push_back({m_previousNode, m_previousNode->m_children.empty()});
        if (m_gathered.size() < m_levels.size())
            m_gathered.resize(m_levels.size());
    } else if (depth < m_currentDepth) {
        closeLevelsBelow(depth);
    } else if (depth > m_currentDepth + 1) {
        fail("invalid indentation depth, are you indenting correctly?");
    }
    // Set before parseNode(), because readBlock() measures block lines against the depth of this
    // node.
    m_currentDepth = depth;
    parseNode(line);
}

void QvMLParser::parseNode(std::string_view line)
{
    // Saved first, since readBlock() moves m_line past the block.
    const int nodeLine = m_line;
    const size_t colon = line.find(':');

    std::string_view tag;
    std::string_view value;
    if (line.front() == '-') {
        value = line.substr(1);
    } else if (colon == std::string_view::npos) {
        tag = line;
    } else {
        tag = line.substr(0, colon);
        value = line.substr(colon + 1);
    }
    tag = trimmed(tag);
    value = trimmed(value);

    if (isBlockMarker(value)) {
        readBlock(value);
        // This view into m_block lasts only until the next block is read; keep() copies the text
        // before then.
        value = m_block;
    }

    QvMLNodePtr node = m_arena->makeNode();
    keep(node->m_tag, tag);
    node->setUnique(colon != std::string_view::npos);
    node->m_sourceName = m_sourceName;
    node->m_sourceLine = nodeLine;

    if (value == "~") {
        node->setNull(true);
    } else if (value.starts_with('[') && value.ends_with(']')) {
        // Items between commas, trimmed, empty ones kept; made as writeIn makes them: untagged, not
        // unique, no source.
        std::string_view items = value.substr(1, value.size() - 2);
        while (true) {
            // At the last item `comma` is npos, so substr() takes the rest; "[a,,b]" gives three
            // entries, the middle one empty.
            const size_t comma = items.find(',');
            QvMLNodePtr entry = m_arena->makeNode();
            keep(entry->m_value, trimmed(items.substr(0, comma)));
            node->addChild(std::move(entry));
            if (comma == std::string_view::npos)
                break;
            items.remove_prefix(comma + 1);
        }
    } else {
        keep(node->m_value, value);
    }

    m_previousNode = node.get();
    addToLevel(std::move(node));
}

void QvMLParser::keep(QvMLText& field, std::string_view text)
{
    field.borrow(text.size() <= QvMLText::kInlineBytes ? text : m_arena->keepText(text));
}

void QvMLParser::readBlock(std::string_view marker)
{
    std::string& text = m_block;
    text.clear();
    do {
        const size_t position = m_pos;
        const bool eof = m_eof;
        const std::string_view line = getLine();
        const int depth = getLineDepth(line, true);
        if (depth > m_currentDepth) {
            // Strips the indent the block must have and keeps the rest: at current depth 1, a line
            // with six spaces loses four and keeps two. Being deeper, the line has at least that
            // many characters.
            text.append(line.substr(static_cast<size_t>(m_currentDepth + 1) * 2));
            text += '\n';
        } else if (trimmed(line).empty()) {
            text += '\n';
        } else {
            // The block has ended: this line is read again as a node of its own.
            m_pos = position;
            m_eof = eof;
            --m_line;
            break;
        }
    } while (!m_eof);

    // Gathered text "x\n\n" stays as it is with "|+", becomes "x" with "|-" and "x\n" with "|".
    if (marker != "|+") {
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (marker == "|")
            text += '\n';
    }
}

void QvMLParser::fail(const std::string& error) const
{
    throw QvMLException(m_document, error, m_line);
}
