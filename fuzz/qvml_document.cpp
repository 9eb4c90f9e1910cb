// QvML text as a file or a module brings it: parse, read every node as each type, clone and merge, then
// write and parse again. The written text must parse, and read back to the same tree.

#include "framework/markup/QvMLDocument.h"
#include "framework/markup/QvMLException.h"
#include "framework/markup/QvUIVariables.h"

#include "support/SameTree.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

template <typename T> void tryRead(const QvMLNode& node)
{
    try {
        (void)node.value<T>();
    } catch (const stdext::exception&) {
    }
}

void readEverything(const QvMLNode& node)
{
    tryRead<std::string>(node);
    tryRead<int>(node);
    tryRead<int64_t>(node);
    tryRead<bool>(node);
    tryRead<float>(node);
    tryRead<Point>(node);
    tryRead<Size>(node);
    tryRead<Rect>(node);
    tryRead<Color>(node);
    for (const QvMLNodePtr& child : node.allChildren()) {
        if (child->hasTag() && node.get(child->tag()) == nullptr && !child->isNull())
            std::abort(); // a tagged child that is not null is always found by its tag
        readEverything(*child);
    }
}

[[noreturn]] void fail(const std::string& what, const std::string& written)
{
    std::fprintf(stderr, "%s\n--- written as ---\n%s\n", what.c_str(), written.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    QvMLDocumentPtr document;
    try {
        document = QvMLDocument::parseText(text, "/fuzz.qvml");
    } catch (const stdext::exception&) {
        return 0;
    }
    readEverything(*document);

    const QvMLNodePtr copy = document->clone();
    if (const std::string difference = differenceBetween(*document, *copy); !difference.empty())
        fail("the clone differs: " + difference, "");
    const QvMLNodePtr merged = QvMLNode::create("doc");
    merged->merge(document);
    merged->merge(copy);

    const std::string written = document->emit();
    QvMLDocumentPtr again;
    try {
        again = QvMLDocument::parseText(written, "/fuzz.qvml");
    } catch (const std::exception& e) {
        fail(std::string("the written text does not parse: ") + e.what(), written);
    }
    if (const std::string difference = differenceBetween(*document, *again); !difference.empty())
        fail("the written text reads back differently: " + difference, written);

    // Reading an unknown variable remembers it; every input starts from none.
    g_qvUIVars.clear();
    return 0;
}
