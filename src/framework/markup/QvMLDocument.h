#pragma once

#include "framework/markup/QvMLNode.h"

#include <istream>
#include <string>
#include <string_view>

/// The root of one QvML file: its children are the file's top-level nodes and its source is the
/// name it was read from or last saved to.
class QvMLDocument : public QvMLNode
{
public:
    static QvMLDocumentPtr create();
    /// Reads a file through the resource manager; a file that cannot be read throws stdext::exception,
    /// a syntax error QvMLException.
    static QvMLDocumentPtr parse(const std::string& fileName);
    /// Reads the whole stream; `source` names it in error messages and node sources.
    static QvMLDocumentPtr parse(std::istream& in, const std::string& source);
    /// Parses text that is already whole in memory.
    static QvMLDocumentPtr parseText(std::string_view text, const std::string& source);

    /// Writes the document through the resource manager's safe replacement; false when that fails.
    bool save(const std::string& fileName);

    /// The top-level nodes at indentation 0, followed by one newline.
    std::string emit() override;
};
