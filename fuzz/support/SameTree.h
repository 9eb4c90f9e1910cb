#pragma once

#include <string>

class QvMLNode;

/// The reader undoes its escapes one after another over the whole text, so no quoted text can end up
/// holding a backslash before n, t or a double quote: such a text reads back only as a block, which
/// cannot stand where children follow or at the end of a file.
bool hasQuotedForm(const std::string& text);

/// Empty when both trees have the same tags, texts read, null flags and children, and tagged nodes the
/// same unique flag (a list item's flag changes nothing it does); otherwise where they first differ.
/// Texts without a quoted form are not compared.
std::string differenceBetween(const QvMLNode& a, const QvMLNode& b);
