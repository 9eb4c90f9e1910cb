/*
 * Builds the full message from the node's or document's source before the base exception is
 * constructed, so the failing object need not outlive the throw.
 */
#include "framework/markup/QvMLException.h"

#include "framework/markup/QvMLDocument.h"

namespace {

// A parsed node's source already ends in its line, as in "ui:12", so none is added here.
std::string nodeMessage(const std::string& source, const std::string& error)
{
    std::string message = "QvML error";
    if (!source.empty())
        message += " in '" + source + "'";
    return message + ": " + error;
}

std::string documentMessage(const std::string& source, const std::string& error, int line)
{
    std::string message = "QvML error";
    if (!source.empty()) {
        message += " in '" + source + "'";
        if (line >= 0)
            message += " at line " + std::to_string(line);
    }
    return message + ": " + error;
}

} // namespace

QvMLException::QvMLException(const QvMLNode& node, const std::string& error)
    : stdext::exception(nodeMessage(node.source(), error))
{}

QvMLException::QvMLException(const QvMLDocument& document, const std::string& error, int line)
    : stdext::exception(documentMessage(document.source(), error, line))
{}
