#include "framework/markup/QvMLEmitter.h"

#include "framework/markup/QvMLNode.h"
#include "framework/util/string.h"

#include <algorithm>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// Values the reader would not keep as they stand: it cuts outer blanks, and gives "~", "[...]", the
/// block markers and a text in double quotes a meaning of their own.
bool readsAsSomethingElse(const std::string& text)
{
    if (text.empty())
        return false;
    return isBlank(text.front()) || isBlank(text.back()) || text == "~" || text == "|" || text == "|-" ||
           text == "|+" || (text.front() == '[' && text.back() == ']') || (text.front() == '"' && text.back() == '"');
}

/// The document reader turns 0x01 into a line break and drops carriage returns before it parses, so
/// no form of writing carries those bytes; a value is written as what they read as.
std::string asTheReaderSeesIt(std::string text)
{
    if (text.find_first_of("\x01\r") == std::string::npos)
        return text;
    std::replace(text.begin(), text.end(), '\x01', '\n');
    std::erase(text, '\r');
    return text;
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\':
            // Before an apostrophe a backslash must survive two of the reader's steps.
            out += i + 1 < text.size() && text[i + 1] == '\'' ? "\\\\\\\\" : "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + '"';
}

/// What the reader makes of a quoted value; its replacements run one after another over the whole
/// text, so a text with a backslash before n, t or a double quote has no quoted form.
std::string unquoted(const std::string& value)
{
    std::string text = value.substr(1, value.size() - 2);
    stdext::replace_all(text, "\\\\", "\\");
    stdext::replace_all(text, "\\\"", "\"");
    stdext::replace_all(text, "\\t", "\t");
    stdext::replace_all(text, "\\n", "\n");
    stdext::replace_all(text, "\\'", "'");
    return text;
}

const char* blockMarker(const std::string& text)
{
    if (text.ends_with("\n\n"))
        return "|+";
    if (text.ends_with('\n'))
        return "|";
    return "|-";
}

/// A block reads back exactly when nothing deeper follows it and its text has no special meaning.
/// "|+" is left out: at the end of a document the final newline would join its text.
bool blockReadsBack(const std::string& text, bool hasChildren)
{
    if (hasChildren || text.ends_with("\n\n"))
        return false;
    return !(text == "~" || (text.starts_with('[') && text.ends_with(']')) ||
             (text.starts_with('"') && text.ends_with('"')));
}

std::string block(const std::string& text, int depth)
{
    std::string out = blockMarker(text);
    const std::string indent(static_cast<size_t>(depth + 1) * 2, ' ');
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out += '\n';
        out += indent;
        out.append(text, start, end - start);
        start = end + 1;
    }
    return out;
}

/// The text that stands for `text` after a tag's colon or a list item's dash, so that reading it back
/// gives `text`; `hasChildren` rules out a block, whose lines would swallow the children.
std::string encodeValue(const std::string& read, int depth, bool hasChildren)
{
    const std::string text = asTheReaderSeesIt(read);
    const bool multiline = text.find('\n') != std::string::npos;
    if (!multiline && !readsAsSomethingElse(text))
        return text;
    if (multiline && blockReadsBack(text, hasChildren))
        return block(text, depth);
    std::string value = quoted(text);
    if (unquoted(value) == text || !blockReadsBack(text, hasChildren))
        return value;
    return block(text, depth);
}

void emitInto(const QvMLNode& node, int depth, std::string& out)
{
    if (depth >= 0) {
        out.append(static_cast<size_t>(depth) * 2, ' ');
        if (node.hasTag()) {
            out += node.tag();
            if (node.hasValue() || node.isUnique() || node.isNull())
                out += ':';
        } else {
            out += '-';
        }
        if (node.isNull()) {
            out += " ~";
        } else if (node.hasValue()) {
            out += ' ';
            out += encodeValue(node.value<std::string>(), depth, node.size() > 0);
        }
    }
    bool first = true;
    for (const QvMLNodePtr& child : node.allChildren()) {
        if (!first || depth >= 0)
            out += '\n';
        first = false;
        emitInto(*child, depth + 1, out);
    }
}

} // namespace

std::string QvMLEmitter::emitNode(const QvMLNode& node, int depth)
{
    std::string out;
    emitInto(node, depth, out);
    return out;
}
