#pragma once

#include "framework/util/exception.h"

#include <string>

class QvMLNode;
class QvMLDocument;

/// A QvML failure: a syntax error of a document, or a missing child or bad value of a node. The message
/// starts with "QvML error" and names the source (file and line) when there is one.
class QvMLException : public stdext::exception
{
public:
    QvMLException(const QvMLNode& node, const std::string& error);
    /// `line` below 0 leaves the line out.
    QvMLException(const QvMLDocument& document, const std::string& error, int line = -1);
};
