#pragma once

#include <string>

class QvMLNode;

/// Writes QvML text that QvMLParser reads back into the same tree. Values are written as they read
/// (unquoted, unescaped, variables looked up); a value that would read back differently as written
/// (outer blanks, "~", "[...]", a block marker, surrounding quotes, line breaks beside children) is
/// put in double quotes with the reader's escapes, or written as a block when quotes cannot carry it.
/// Bytes that the reader rewrites before it parses (0x01, carriage return) are written as they read.
/// Bytes that the reader rewrites before it parses (0x01, carriage return) are written as they read.
class QvMLEmitter
{
public:
    /// Depth -1 writes only the children, at indentation 0; depth 0 or more writes the node's own
    /// line at that indentation first.
    static std::string emitNode(const QvMLNode& node, int depth);
};
