/*
 * Checks how QvML text becomes a tree: which lines are rejected, what each form of line turns
 * into, and how blocks, repeated tags and comments are handled. The tests pass short texts through
 * parse() and compare either the error message or the picture drawn by describe(), which shows
 * values and flags in one string. Line numbers are checked throughout, because each node remembers
 * its source. The last tests look at lifetime: parsed nodes share the memory of their file, so
 * they must stay valid and changeable after the document is gone.
 */
#include "framework/markup/QvMLDocument.h"
#include "framework/markup/QvMLException.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

QvMLDocumentPtr parse(const std::string& text)
{
    return QvMLDocument::parseText(text, "/t.qvml");
}

// Returns the full message, including the "/t.qvml" name that parse() gives every text. The word
// "parsed" stands for success, so a text that is accepted by mistake fails the comparison.
std::string parseError(const std::string& text)
{
    try {
        parse(text);
    } catch (const QvMLException& e) {
        return e.what();
    }
    return "parsed";
}

/// A compact picture of a tree: tag, value in brackets, '!' for unique, '~' for null, children in braces.
std::string describe(const QvMLNode& node)
{
    std::string out = std::string(node.tag()) + "[" + std::string(node.rawValue()) + "]";
    if (node.isUnique())
        out += '!';
    if (node.isNull())
        out += '~';
    if (node.size() > 0) {
        out += '{';
        for (const QvMLNodePtr& child : node.allChildren())
            out += describe(*child) + ';';
        out += '}';
    }
    return out;
}

// Leaves out the document node itself, so an empty text gives an empty string.
std::string describeChildren(const std::string& text)
{
    std::string out;
    const QvMLDocumentPtr document = parse(text);
    for (const QvMLNodePtr& child : document->allChildren())
        out += describe(*child) + ';';
    return out;
}

TEST(QvMLParserTest, SyntaxErrorsNameTheLine)
{
    // Indentation is checked even on lines with nothing else on them: three spaces or a tab fail
    // there. Depth may grow by only one level at a time, so four spaces directly below a top-level
    // line are refused. A line that ends a block is checked like any other.
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"a: 1\n   \nb: 2", "at line 2: must indent every 2 spaces"},
        {"a: 1\n\t\n", "at line 2: indentation with tabs are not allowed"},
        {"a:\n  \tb: 1", "at line 2: indentation with tabs are not allowed"},
        {" // a comment", "at line 1: must indent every 2 spaces"},
        {"a\n    b", "at line 2: invalid indentation depth, are you indenting correctly?"},
        {"  a: 1", "at line 1: invalid indentation depth, are you indenting correctly?"},
        {"// c\n\n\n  x", "at line 4: invalid indentation depth, are you indenting correctly?"},
        {"a: |\n    one\n b", "at line 3: must indent every 2 spaces"},
        {"a: |-\n  x\n c", "at line 3: must indent every 2 spaces"},
        {"a: |\n  x\ny\n  z:\n      deep", "at line 5: invalid indentation depth, are you indenting correctly?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseError(c.text), std::string("QvML error in '/t.qvml' ") + c.error) << c.text;
}

TEST(QvMLParserTest, LinesBecomeNodes)
{
    // A colon makes a node unique, a line without one does not, and after a dash the whole rest is
    // the value, colon included. An inline list leaves the value empty and gives one item per
    // comma-separated place, so "[x,,]" has three items and "[]" has one empty item.
    const struct
    {
        const char* text;
        const char* tree;
    } cases[] = {
        {"", ""},
        {"\n", ""},
        {"// only a comment\n   // indented comments are still lines\n", "parse error"},
        {"tag", "tag[];"},
        {"tag:", "tag[]!;"},
        {"with space : value: more ", "with space[value: more]!;"},
        {"- a: b", "[a: b]!;"},
        {"- item", "[item];"},
        {"-", "[];"},
        {"a: ~", "a[]!~;"},
        {"- ~", "[]~;"},
        {"a: []", "a[]!{[];};"},
        {"a: [a, b ,c]", "a[]!{[a];[b];[c];};"},
        {"a: [x,,]", "a[]!{[x];[];[];};"},
        {"a: \"quoted\"", "a[\"quoted\"]!;"},
        {"a: 1\nb: 2\na: 3", "a[3]!;b[2]!;"},
        {"a\na", "a[];a[];"},
        {"p\n  c: 1\n  d\n    e: 2\nq: 3", "p[]{c[1]!;d[]{e[2]!;};};q[3]!;"},
        {"p\n  c\n    d\nq", "p[]{c[]{d[];};};q[];"},
        {"  \n\t\n", "parse error"},
    };
    for (const auto& c : cases) {
        std::string tree;
        try {
            tree = describeChildren(c.text);
        } catch (const QvMLException&) {
            // Only the fact of failure matters here; the exact messages are covered by the syntax
            // error cases.
            tree = "parse error";
        }
        EXPECT_EQ(tree, c.tree) << c.text;
    }
}

TEST(QvMLParserTest, CommentsAndBlankLinesAreSkippedButCounted)
{
    const auto document = parse("// first\n\n  \na: 1 // not a comment\n  // child comment\n  b: 2\n");
    EXPECT_EQ(document->at("a")->rawValue(), "1 // not a comment");
    EXPECT_EQ(document->at("a")->source(), "/t.qvml:4");
    EXPECT_EQ(document->at("a")->at("b")->source(), "/t.qvml:6");
}

TEST(QvMLParserTest, BlocksReadTheirDeeperLines)
{
    // The two blank lines after "two" tell the markers apart: "|" ends with one line break, "|-"
    // with none, and "|+" keeps all three, the break after "two" and one for each blank line.
    const std::string body = "a: MARK\n  one\n  two\n\n\nb: after\n";
    const struct
    {
        const char* marker;
        const char* value;
    } cases[] = {{"|", "one\ntwo\n"}, {"|-", "one\ntwo"}, {"|+", "one\ntwo\n\n\n"}};
    for (const auto& c : cases) {
        std::string text = body;
        text.replace(text.find("MARK"), 4, c.marker);
        const auto document = parse(text);
        EXPECT_EQ(document->at("a")->rawValue(), c.value) << c.marker;
        // The line after the block is read at its own depth and line number.
        EXPECT_EQ(document->at("b")->rawValue(), "after");
        EXPECT_EQ(document->at("b")->source(), "/t.qvml:6");
        EXPECT_EQ(document->size(), 2);
    }
}

TEST(QvMLParserTest, BlockLinesKeepTheirInnerIndentation)
{
    // The block belongs to a node at depth 1, so its text starts after four spaces. Five spaces
    // therefore leave one in the value, and a tab after the fourth space is kept as text, although
    // it would be an error in ordinary indentation.
    const auto document = parse("n\n  a: |-\n     x\n    \ty\n    z\n  b: 1");
    EXPECT_EQ(document->at("n")->at("a")->rawValue(), " x\n\ty\nz");
    EXPECT_EQ(document->at("n")->at("b")->rawValue(), "1");

    // A block whose text is a special value is read as one.
    EXPECT_TRUE(parse("a: |-\n  ~")->atIndex(0)->isNull());
    EXPECT_EQ(parse("a: |-\n  [1, 2]")->atIndex(0)->size(), 2);
}

TEST(QvMLParserTest, BlockMarkerOnTheLastLine)
{
    // A block without any lines still reads as one line break for "|" and "|+", whether or not the
    // file ends with a break.
    for (const char* end : {"", "\n"}) {
        EXPECT_EQ(parse(std::string("a: |") + end)->at("a")->rawValue(), "\n");
        EXPECT_EQ(parse(std::string("a: |+") + end)->at("a")->rawValue(), "\n");
        EXPECT_EQ(parse(std::string("a: |-") + end)->at("a")->rawValue(), "");
    }
}

TEST(QvMLParserTest, RepeatedUniqueTagReplacesTheEarlierSibling)
{
    const auto document = parse("x: 0\na: 1\nb: 2\na: 3\n");
    ASSERT_EQ(document->size(), 3);
    EXPECT_EQ(document->atIndex(1)->tag(), "a");
    EXPECT_EQ(document->atIndex(1)->rawValue(), "3");
    // The source is that of the replacing line, so errors point to the value in effect and not to
    // the one it replaced.
    EXPECT_EQ(document->atIndex(1)->source(), "/t.qvml:4");

    // Non-unique siblings stay; a later unique one of the tag replaces the first and drops the others.
    EXPECT_EQ(describeChildren("a\nb\na\na: u\n"), "a[u]!;b[];");
    // A non-unique line after a unique one of its tag replaces it too.
    EXPECT_EQ(describeChildren("a: u\nb\na\n"), "a[]!;b[];");
}

TEST(QvMLParserTest, LongSiblingListsFollowTheSameRules)
{
    // Enough siblings that the reader keeps an index of their tags; the rules must not change.
    std::string text;
    // These are 200 lines with distinct keys and 100 non-unique "plain" nodes. The later "plain:
    // last" collapses those into the first one at index 1, leaving 101 children, so from key1 on,
    // key N sits at index N + 1.
    for (int i = 0; i < 100; ++i)
        text += "key" + std::to_string(i) + ": " + std::to_string(i) + "\nplain\n";
    text += "key5: again\nkey7\nplain: last\nkey5: third\n";
    const auto document = parse(text);
    ASSERT_EQ(document->size(), 101);
    EXPECT_EQ(document->atIndex(0)->tag(), "key0");
    EXPECT_EQ(document->atIndex(1)->tag(), "plain");
    EXPECT_EQ(document->atIndex(1)->rawValue(), "last");
    EXPECT_EQ(document->atIndex(6)->tag(), "key5");
    EXPECT_EQ(document->atIndex(6)->rawValue(), "third");
    EXPECT_EQ(document->atIndex(6)->source(), "/t.qvml:204");
    EXPECT_EQ(document->atIndex(8)->tag(), "key7");
    // The repeated line has no colon and no value, so it replaces the earlier key7 with an empty
    // one that still counts as unique.
    EXPECT_EQ(document->atIndex(8)->rawValue(), "");
    EXPECT_TRUE(document->atIndex(8)->isUnique());
}

TEST(QvMLParserTest, NodesOutliveTheirDocument)
{
    // Parsed nodes share their memory with the rest of the file; a kept node must keep it alive.
    QvMLNodePtr kept;
    QvMLNodePtr item;
    {
        const auto document = parse("a: 1\nstyle\n  margins: [4, 2]\n  color: red\nb: 2\n");
        kept = document->get("style");
        item = kept->get("margins")->atIndex(1);
    }
    EXPECT_EQ(describe(*kept), "style[]{margins[]!{[4];[2];};color[red]!;}");
    EXPECT_EQ(kept->get("color")->source(), "/t.qvml:4");
    EXPECT_EQ(item->rawValue(), "2");
    // Adding to a node whose document is gone must work, and letting go of the parent afterwards
    // leaves only the item to keep the shared memory alive.
    kept->addChild(QvMLNode::create("added", "3"));
    kept.reset();
    EXPECT_EQ(item->value<int>(), 2);
}

TEST(QvMLParserTest, LargeFilesParsedInTurnKeepTheirOwnNodes)
{
    // Large parses hand their memory on to later ones; a node kept from one must stay intact.
    const auto lines = [](const std::string& prefix) {
        std::string text;
        for (int i = 0; i < 20000; ++i)
            text += prefix + std::to_string(i) + ": " + std::to_string(i) + "\n";
        return text;
    };
    // The document is a temporary that ends with this statement, so a single node is all that
    // holds on to the first parse's memory.
    const QvMLNodePtr kept = parse(lines("a"))->get("a19999");
    // The result is dropped at once, which lets the third parse reuse memory while the kept node
    // is still in use.
    parse(lines("b"));
    const auto third = parse(lines("c"));
    EXPECT_EQ(kept->tag(), "a19999");
    EXPECT_EQ(kept->value<int>(), 19999);
    EXPECT_EQ(third->size(), 20000);
    EXPECT_EQ(third->get("c12345")->value<int>(), 12345);
}

TEST(QvMLParserTest, ParsedNodesChangeLikeMadeOnes)
{
    // A parsed node's texts and child list live in its file's memory until they are changed.
    auto document = parse("style\n  a: /images/ui/a_long_image_name\n  b: 2\nother: x\n");
    QvMLNodePtr style = document->get("style");
    for (int i = 0; i < 40; ++i)
        style->addChild(QvMLNode::create("k" + std::to_string(i), std::string(20, char('a' + i % 26))));
    // The long tag, the 20-byte values and the 40 added children are all larger than what the file
    // held for this node, so its texts and child list have to move to storage of their own.
    style->setTag("a tag longer than fifteen bytes");
    style->get("a")->setValue(std::string(style->get("a")->rawValue()) + "/more");
    EXPECT_TRUE(style->removeChild(style->get("b")));
    const QvMLNodePtr copy = QvMLNode::create("c");
    copy->copy(style);
    document->get("other")->copy(style);
    const std::string expected = describe(*copy);
    // After copying, both children of the document have this tag, and the one found must look the
    // same as the free-standing copy.
    EXPECT_EQ(describe(*document->get("a tag longer than fifteen bytes")), expected);
    EXPECT_EQ(style->get("a")->rawValue(), "/images/ui/a_long_image_name/more");
    EXPECT_EQ(style->size(), 41);

    // Copies name the file the original was read from, also once the file's nodes are gone.
    style->merge(style);
    EXPECT_EQ(style->source(), "/t.qvml:1");
    const QvMLNodePtr clone = style->get("a")->clone();
    style->get("a")->setSource("elsewhere");
    EXPECT_EQ(style->get("a")->source(), "elsewhere");
    // With the document and the node released, the copies must keep whatever they need to name
    // their file.
    document.reset();
    style.reset();
    EXPECT_EQ(copy->source(), "/t.qvml:1");
    EXPECT_EQ(clone->source(), "/t.qvml:2");
}

} // namespace
