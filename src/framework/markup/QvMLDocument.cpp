/*
 * Turns QvML text into a document tree and back. The file form of parse hands over to the stream
 * form, and that to parseText, which settles line endings before QvMLParser fills the document.
 * Saving runs the other way, through emit and QvMLEmitter.
 */
#include "framework/markup/QvMLDocument.h"

#include "framework/markup/QvMLEmitter.h"
#include "framework/markup/QvMLException.h"
#include "framework/markup/QvMLParser.h"
#include "framework/resources/ResourceManager.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <sstream>

QvMLDocumentPtr QvMLDocument::create()
{
    auto document = std::make_shared<QvMLDocument>();
    document->setTag("doc");
    return document;
}

QvMLDocumentPtr QvMLDocument::parse(const std::string& fileName)
{
    const std::string path = g_resources.resolvePath(fileName);
    std::stringstream stream;
    g_resources.readFileStream(path, stream);
    return parse(stream, path);
}

QvMLDocumentPtr QvMLDocument::parse(std::istream& in, const std::string& source)
{
    // A stream already at its end passes this test and can give an empty text.
    if (!in.good() && !in.eof()) {
        auto document = create();
        document->setSource(source);
        throw QvMLException(*document, "cannot read from input stream");
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseText(std::move(text), source);
}

QvMLDocumentPtr QvMLDocument::parseText(std::string_view text, const std::string& source)
{
    auto document = create();
    document->setSource(source);
    // Byte 0x01 ends a line like a newline; carriage returns are dropped, so CRLF files read as LF ones.
    if (!std::memchr(text.data(), '\r', text.size()) && !std::memchr(text.data(), '\x01', text.size())) {
        QvMLParser(*document, text).parse();
        return document;
    }
    // The caller's text is only a view, so the changes need a copy: "a\r\nb\x01c" becomes
    // "a\nb\nc".
    std::string prepared(text);
    std::replace(prepared.begin(), prepared.end(), '\x01', '\n');
    std::erase(prepared, '\r');
    QvMLParser(*document, prepared).parse();
    return document;
}

bool QvMLDocument::save(const std::string& fileName)
{
    // Set before the write, so the source names the new file even when writing fails.
    setSource(fileName);
    return g_resources.writeFileContents(fileName, emit());
}

std::string QvMLDocument::emit()
{
    // Depth -1 leaves out the root's own line and puts its children at depth 0.
    return QvMLEmitter::emitNode(*this, -1) + "\n";
}
