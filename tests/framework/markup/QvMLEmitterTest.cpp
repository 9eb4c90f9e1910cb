#include "framework/markup/QvMLEmitter.h"
#include "framework/markup/QvMLDocument.h"
#include "framework/markup/QvUIVariables.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

/// The reader undoes its escapes one after another over the whole text, so no quoted text can end
/// up holding a backslash before n, t or a double quote; such a value needs a block or no quotes.
bool hasQuotedForm(const std::string& text)
{
    for (const char* sequence : {"\\n", "\\t", "\\\""}) {
        if (text.find(sequence) != std::string::npos)
            return false;
    }
    return true;
}

QvMLDocumentPtr parse(const std::string& text)
{
    return QvMLDocument::parseText(text, "/t.qvml");
}

/// Two trees are the same when every node has the same tag, text read, null flag and children, and
/// tagged nodes the same unique flag (a list item's flag changes nothing it does).
::testing::AssertionResult sameTree(const QvMLNode& a, const QvMLNode& b, const std::string& path = "")
{
    const std::string here = path + "/" + std::string(a.tag());
    if (a.tag() != b.tag())
        return ::testing::AssertionFailure() << here << ": tag '" << b.tag() << "'";
    if (a.value() != b.value())
        return ::testing::AssertionFailure()
               << here << ": value '" << a.value() << "' read back as '" << b.value() << "'";
    if (a.isNull() != b.isNull() || (a.hasTag() && a.isUnique() != b.isUnique()))
        return ::testing::AssertionFailure() << here << ": flags differ";
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << here << ": " << a.size() << " children read back as " << b.size();
    for (int i = 0; i < a.size(); ++i) {
        auto result = sameTree(*a.atIndex(i), *b.atIndex(i), here);
        if (!result)
            return result;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult readsBack(const QvMLDocumentPtr& document)
{
    const std::string text = document->emit();
    QvMLDocumentPtr again;
    try {
        again = parse(text);
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "does not parse: " << e.what() << "\n" << text;
    }
    auto result = sameTree(*document, *again);
    if (!result)
        result << "\n--- written as ---\n" << text;
    return result;
}

TEST(QvMLEmitterTest, WritesLinesAsTheReaderExpects)
{
    auto nullItem = QvMLNode::create();
    nullItem->setNull(true);
    EXPECT_EQ(QvMLEmitter::emitNode(*nullItem, 0), "- ~");
    EXPECT_EQ(QvMLEmitter::emitNode(*QvMLNode::create("t", true), 0), "t:");
    EXPECT_EQ(QvMLEmitter::emitNode(*QvMLNode::create("t"), 0), "t");
    EXPECT_EQ(QvMLEmitter::emitNode(*QvMLNode::create("t", "a\nb"), 1), "  t: |-\n    a\n    b");
    EXPECT_EQ(QvMLEmitter::emitNode(*QvMLNode::create("t", "a\nb\n"), 0), "t: |\n  a\n  b");
    EXPECT_EQ(QvMLEmitter::emitNode(*QvMLNode::create("t", "\"q\\tx\""), 0), "t: q\tx");

    g_qvUIVars.setQvUIVar("color", "#ff0000");
    EXPECT_EQ(QvMLEmitter::emitNode(*QvMLNode::create("t", "$var-color"), 0), "t: #ff0000");

    EXPECT_EQ(QvMLDocument::create()->emit(), "\n");
    EXPECT_EQ(parse("")->emit(), "\n");

    const std::string text = "a: 1\nlist:\n  - x\n  - y\nnode\n  child: ~\n  - item\n";
    EXPECT_EQ(parse(text)->emit(), text);
    auto node = parse(text)->at("node");
    EXPECT_EQ(node->emit(), "node\n  child: ~\n  - item");
}

TEST(QvMLEmitterTest, InlineListsAreWrittenAsItems)
{
    EXPECT_EQ(parse("a: [1, 2]")->emit(), "a:\n  - 1\n  - 2\n");
}

TEST(QvMLEmitterTest, AwkwardValuesReadBackUnchanged)
{
    // Each of these reads back as something else when written as it stands.
    const std::string values[] = {
        " lead",
        "trail ",
        "\tboth\t",
        "~",
        "[a, b]",
        "[]",
        "|",
        "|-",
        "|+",
        "\"quoted\"",
        "\"",
        "\"\"",
        "a\\nb",
        "back\\\\slash",
        "tab\there",
        "x: y",
        "- dash",
        "// slashes",
        "#hash",
        "two\nlines",
        "ends\n",
        "ends twice\n\n",
        "\n",
        "\n\n",
        "\nlead break",
        " \n ",
        "~\n",
        "[x\ny]",
        "\"a\nb\"",
        "it's",
        "a\\'b",
        " a\\nb ",
        "\" a\\tb",
        "\\",
        "$not-a-var",
    };
    auto document = QvMLDocument::create();
    for (const std::string& value : values) {
        document->addChild(QvMLNode::create("k" + std::to_string(document->size()), value));
        if (hasQuotedForm(value)) {
            // Children rule out a block, whose deeper lines would swallow them.
            auto item = QvMLNode::create();
            item->setValue("\"\"");
            document->atIndex(document->size() - 1)->addChild(item);
        }
        auto list = QvMLNode::create("list" + std::to_string(document->size()), true);
        list->writeIn(value);
        document->addChild(list);
    }
    // The last child of a document is where a "|+" block used to gain a line.
    document->addChild(QvMLNode::create("last", "ends twice\n\n"));
    EXPECT_TRUE(readsBack(document));

    for (const std::string& value : values) {
        auto single = QvMLDocument::create();
        single->addChild(QvMLNode::create("k", value));
        EXPECT_TRUE(readsBack(single)) << "value: " << value;
    }
}

TEST(QvMLEmitterTest, BytesTheReaderRewritesAreWrittenAsWhatTheyRead)
{
    // The reader takes 0x01 for a line break and drops carriage returns before it parses, so these
    // are written as that reading: a file that cannot be parsed again would lose every other value.
    const std::pair<std::string, std::string> cases[] = {
        {"a\x01 b", "a\n b"},
        {"x\x01"
         "y: 1",
         "x\ny: 1"},
        {"\x01", "\n"},
        {" \x01 ", " \n "},
        {"c\r\x01"
         "d\r",
         "c\nd"},
        {"\x01\x01  deep", "\n\n  deep"},
    };
    for (const auto& [value, read] : cases) {
        auto document = QvMLDocument::create();
        document->addChild(QvMLNode::create("k", value));
        auto list = QvMLNode::create("list", true);
        list->writeIn(value);
        document->addChild(list);
        auto withChild = QvMLNode::create("parent", value);
        withChild->addChild(QvMLNode::create("child", "1"));
        document->addChild(withChild);

        QvMLDocumentPtr again;
        ASSERT_NO_THROW(again = parse(document->emit())) << document->emit();
        ASSERT_EQ(again->size(), 3) << document->emit();
        EXPECT_EQ(again->at("k")->value(), read);
        EXPECT_EQ(again->at("list")->atIndex(0)->value(), read);
        EXPECT_EQ(again->at("parent")->value(), read);
        EXPECT_EQ(again->at("parent")->at("child")->value(), "1");
    }
}

TEST(QvMLEmitterTest, RandomTreesReadBackUnchanged)
{
    // Left out: bytes the document reader rewrites before parsing (carriage return, 0x01), which read back
    // as what the reader makes of them, the variable prefix, which names a variable by design, and texts without a
    // quoted form.
    const std::string alphabet = "ab ~[]|-+:\"\\'\tn\n,/#$.0";
    std::mt19937 random(20261216);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto randomText = [&] {
        std::string text;
        do {
            text.clear();
            const int length = pick(8);
            for (int i = 0; i < length; ++i)
                text += alphabet[static_cast<size_t>(pick(static_cast<int>(alphabet.size())))];
        } while (!hasQuotedForm(text));
        return text;
    };
    std::function<void(const QvMLNodePtr&, int)> fill = [&](const QvMLNodePtr& parent, int depth) {
        const int count = pick(depth == 0 ? 8 : 4);
        for (int i = 0; i < count; ++i) {
            QvMLNodePtr node;
            switch (pick(4)) {
            case 0:
                node = QvMLNode::create("t" + std::to_string(i), randomText());
                break;
            case 1:
                node = QvMLNode::create();
                node->setValue(randomText());
                break;
            case 2:
                node = QvMLNode::create("n" + std::to_string(pick(3)), true);
                node->setNull(pick(2) == 0);
                break;
            default:
                node = QvMLNode::create("plain" + std::to_string(pick(2)));
                break;
            }
            if (depth < 3 && pick(3) == 0)
                fill(node, depth + 1);
            parent->addChild(node);
        }
    };
    for (int round = 0; round < 2000; ++round) {
        auto document = QvMLDocument::create();
        fill(document, 0);
        ASSERT_TRUE(readsBack(document)) << "round " << round;
    }
}

} // namespace
