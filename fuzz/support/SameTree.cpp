/*
 * Walks two QvML trees in step, depth first, and describes the first mismatch by its path of tags.
 * An empty string means no difference and lets the walk go on. hasQuotedForm() decides which value
 * mismatches count.
 */
#include "support/SameTree.h"

#include "framework/markup/QvMLNode.h"

namespace {

std::string readText(const QvMLNode& node)
{
    // A value that throws becomes a marker text, so two unreadable nodes match when their messages
    // do.
    try {
        return node.value<std::string>();
    } catch (const std::exception& e) {
        return std::string("<unreadable: ") + e.what() + ">";
    }
}

std::string compare(const QvMLNode& a, const QvMLNode& b, const std::string& path)
{
    const std::string here = path + "/" + std::string(a.tag());
    if (a.tag() != b.tag())
        return here + ": tag '" + std::string(b.tag()) + "'";
    if (readText(a) != readText(b) && hasQuotedForm(readText(a)))
        return here + ": value '" + readText(a) + "' read back as '" + readText(b) + "'";
    if (a.isNull() != b.isNull() || (a.hasTag() && a.isUnique() != b.isUnique()))
        return here + ": flags differ";
    if (a.size() != b.size())
        return here + ": " + std::to_string(a.size()) + " children read back as " + std::to_string(b.size());
    // Equal sizes, checked above, keep every index valid in b too.
    for (int i = 0; i < a.size(); ++i) {
        std::string difference = compare(*a.atIndex(i), *b.atIndex(i), here);
        if (!difference.empty())
            return difference;
    }
    return {};
}

} // namespace

bool hasQuotedForm(const std::string& text)
{
    // Each sequence is two characters, a backslash and its letter or quote; a real newline passes.
    for (const char* sequence : {"\\n", "\\t", "\\\""}) {
        if (text.find(sequence) != std::string::npos)
            return false;
    }
    return true;
}

std::string differenceBetween(const QvMLNode& a, const QvMLNode& b)
{
    return compare(a, b, "");
}
