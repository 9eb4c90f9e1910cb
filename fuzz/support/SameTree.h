#pragma once

#include <string>

class QvMLNode;

/// Empty when both trees have the same tags, texts read, null flags and children, and tagged nodes the
/// same unique flag (a list item's flag changes nothing it does); otherwise where they first differ.
std::string differenceBetween(const QvMLNode& a, const QvMLNode& b);
