/*
 * Checks how QvML nodes behave when they are looked up, added to, copied, merged, read as types
 * and parsed from streams. Most tests build a small tree by hand, apply one operation, then
 * compare the direct children through tagsOf or the failure text through exceptionText. Adding a
 * child carries the main rule: a unique tag holds one place among its siblings, so a newcomer
 * replaces, merges or is appended. The fixture tests run with 0 and with 40 padding children, so
 * that small and large nodes are held to the same results.
 */
#include "framework/markup/QvMLDocument.h"
#include "framework/markup/QvMLException.h"
#include "framework/markup/QvUIVariables.h"

#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Flattens the direct children to "tag=value" strings, so one comparison covers order, count and
// content. It goes through allChildren(), so null children show up too, and it uses the raw value,
// so quotes and variable names appear as stored.
std::vector<std::string> tagsOf(const QvMLNode& node)
{
    std::vector<std::string> tags;
    for (const QvMLNodePtr& child : node.allChildren())
        tags.push_back(std::string(child->tag()) + "=" + std::string(child->rawValue()));
    return tags;
}

// Only QvMLException is turned into text; any other exception leaves the helper and fails the
// test. The fixed "no exception" result makes a call that wrongly succeeds show up as a plain
// string mismatch.
std::string exceptionText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const QvMLException& e) {
        return e.what();
    }
    return "no exception";
}

TEST(QvMLNodeTest, NullChildrenAreSkippedByLookupsButCounted)
{
    auto node = QvMLNode::create("root");
    // The second argument here is the unique flag, not a value; passing a string instead sets the
    // value and makes the node unique as well.
    auto nullChild = QvMLNode::create("a", true);
    nullChild->setNull(true);
    node->addChild(nullChild);
    node->addChild(QvMLNode::create("b", "1"));

    // A null child is hidden from get(), children() and hasChildren(), yet it keeps its index and
    // counts in size(). Here children() gives 1 and size() gives 2, so a loop up to size() must go
    // through atIndex().
    EXPECT_EQ(node->get("a"), nullptr);
    EXPECT_EQ(node->children().size(), 1u);
    EXPECT_EQ(node->size(), 2);
    EXPECT_EQ(node->atIndex(0), nullChild);
    EXPECT_FALSE(QvMLNode::create("x")->hasChildren());

    auto onlyNull = QvMLNode::create("n");
    onlyNull->addChild(nullChild);
    EXPECT_FALSE(onlyNull->hasChildren());
    EXPECT_EQ(QvMLNode::create("leaf")->get("anything"), nullptr);
}

TEST(QvMLNodeTest, LookupFailuresNameTheSource)
{
    auto node = QvMLNode::create("root");
    node->setSource("/a.qvml:3");
    node->addChild(QvMLNode::create("x"));
    EXPECT_EQ(exceptionText([&] { node->at("y"); }), "QvML error in '/a.qvml:3': child node with tag 'y' not found");
    // Both sides of the valid range are tried: with one child only index 0 exists, so -1 and 1
    // must throw rather than return null as get() does for an absent tag.
    EXPECT_EQ(exceptionText([&] { node->atIndex(-1); }),
              "QvML error in '/a.qvml:3': child node with index '-1' not found");
    EXPECT_EQ(exceptionText([&] { node->atIndex(1); }),
              "QvML error in '/a.qvml:3': child node with index '1' not found");
    // This node has no source, so the message drops the whole "in '...'" part instead of printing
    // empty quotes.
    EXPECT_EQ(exceptionText([] { QvMLNode::create("q")->at("z"); }), "QvML error: child node with tag 'z' not found");
}

TEST(QvMLNodeTest, UniqueChildTakesThePlaceOfTheFirstAndRemovesTheRest)
{
    auto node = QvMLNode::create("root");
    // The children are made from a tag alone and given their value afterwards, which leaves them
    // non-unique; otherwise the second "a" would already have replaced the first.
    for (const char* tag : {"x", "a", "y", "z", "a", "w"}) {
        auto child = QvMLNode::create(tag);
        child->setValue(tag);
        node->addChild(child);
    }
    ASSERT_EQ(node->size(), 6); // non-unique children of one tag are all kept
    node->addChild(QvMLNode::create("a", "new"));
    // The six children become five: the new node goes into index 1, where the first "a" was, and
    // the second "a" at index 4 is dropped, while x, y, z and w keep their order.
    EXPECT_EQ(tagsOf(*node), (std::vector<std::string>{"x=x", "a=new", "y=y", "z=z", "w=w"}));
    EXPECT_TRUE(node->at("a")->isUnique());

    // A non-unique node with the tag of a unique child replaces it too, and becomes unique.
    auto plain = QvMLNode::create("a");
    plain->setValue("again");
    node->addChild(plain);
    EXPECT_EQ(tagsOf(*node), (std::vector<std::string>{"x=x", "a=again", "y=y", "z=z", "w=w"}));
    EXPECT_TRUE(plain->isUnique());
}

// When both the old and the new unique node have children, they are merged instead of the old one
// being thrown away. The new node object ends up in the tree, with its own source but with the old
// node's value.
TEST(QvMLNodeTest, UniqueChildrenWithChildrenMergeKeepingTheOldValue)
{
    auto root = QvMLNode::create("root");
    auto old = QvMLNode::create("a", "old");
    old->addChild(QvMLNode::create("k1", "1"));
    old->addChild(QvMLNode::create("k2", "2"));
    root->addChild(QvMLNode::create("before", "b"));
    root->addChild(old);

    auto fresh = QvMLNode::create("a", "new");
    fresh->setSource("fresh");
    fresh->addChild(QvMLNode::create("k2", "two"));
    fresh->addChild(QvMLNode::create("k3", "3"));
    root->addChild(fresh);

    ASSERT_EQ(root->size(), 2);
    EXPECT_EQ(root->atIndex(1), fresh);
    EXPECT_EQ(fresh->rawValue(), "old");
    EXPECT_EQ(fresh->source(), "fresh");
    // k1 comes from the old node alone, k2 exists in both and takes the new value in the old
    // place, and k3 is new and goes last.
    EXPECT_EQ(tagsOf(*fresh), (std::vector<std::string>{"k1=1", "k2=two", "k3=3"}));
}

TEST(QvMLNodeTest, CloneCopyAndMergeMakeFreshNodes)
{
    auto node = QvMLNode::create("t", "v");
    node->setNull(true);
    node->setSource("s");
    node->addChild(QvMLNode::create("c", "1"));

    auto clone = node->clone();
    EXPECT_NE(clone, node);
    // The children must be different objects too; a shared child would let a change to the clone
    // reach the original.
    EXPECT_NE(clone->atIndex(0), node->atIndex(0));
    EXPECT_EQ(clone->tag(), "t");
    EXPECT_EQ(clone->rawValue(), "v");
    EXPECT_TRUE(clone->isNull() && clone->isUnique());
    EXPECT_EQ(clone->source(), "s");
    EXPECT_EQ(clone->atIndex(0)->rawValue(), "1");

    auto target = QvMLNode::create("other", "x");
    target->addChild(QvMLNode::create("gone"));
    // copy() replaces everything: the child "gone" disappears and the tag changes from "other" to
    // "t".
    target->copy(node);
    EXPECT_EQ(tagsOf(*target), (std::vector<std::string>{"c=1"}));
    EXPECT_EQ(target->tag(), "t");

    auto merged = QvMLNode::create("m", "keep");
    // merge() is weaker than copy(): it takes over the tag, but the value "keep" stays and the
    // null flag of the merged node is not taken over.
    merged->merge(node);
    EXPECT_EQ(merged->tag(), "t");
    EXPECT_EQ(merged->rawValue(), "keep");
    EXPECT_FALSE(merged->isNull());

    // Copying or merging a node into itself neither loses nor loops.
    target->copy(target);
    EXPECT_EQ(target->size(), 1);
    // The only child, "c", is unique, so adding it again puts it in its own place and the count
    // stays 1.
    target->merge(target);
    EXPECT_EQ(target->size(), 1);
}

TEST(QvMLNodeTest, RemoveChildAndWriteIn)
{
    auto node = QvMLNode::create("list");
    node->writeIn("a");
    node->writeIn("a");
    EXPECT_EQ(node->size(), 2);
    EXPECT_FALSE(node->atIndex(0)->hasTag());
    EXPECT_FALSE(node->atIndex(0)->isUnique());
    auto second = node->atIndex(1);
    // Removal goes by identity, not by content: both items hold "a", yet once the second is gone,
    // asking for it again returns false and the equal first item stays.
    EXPECT_TRUE(node->removeChild(second));
    EXPECT_FALSE(node->removeChild(second));
    EXPECT_EQ(node->size(), 1);
}

TEST(QvMLNodeTest, TextReadsUndoQuotesAndEscapesInOrder)
{
    // The stored text is what rawValue() would hold, and the other column is what a text read
    // makes of it. A lone quote counts as both opening and closing and reads as empty, whereas an
    // opening quote without a closing one is left as it is.
    const struct
    {
        const char* stored;
        const char* text;
    } cases[] = {
        {"\"a\\\\nb\"", "a\nb"}, // the backslash pair collapses first, then \n becomes a line break
        {"\"", ""},
        {"\"\"", ""},
        {"\"say \\\"hi\\\"\\tnow\\'s\"", "say \"hi\"\tnow's"},
        {"plain \\n", "plain \\n"}, // escapes only inside quotes
        {"\"half", "\"half"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QvMLNode::create("k", c.stored)->value(), c.text) << c.stored;
}

TEST(QvMLNodeTest, VariablesAreLookedUp)
{
    g_qvUIVars.setQvUIVar("size", "10 20");
    EXPECT_EQ(QvMLNode::create("k", "$var-size")->value(), "10 20");
    // The quotes come off before the variable is looked up, so a quoted reference resolves like a
    // bare one.
    EXPECT_EQ(QvMLNode::create("k", "\"$var-size\"")->value(), "10 20");
    EXPECT_EQ(QvMLNode::create("k", "$var-size")->value<Size>(), Size(10, 20));
    EXPECT_EQ(QvMLNode::create("k", "$var-unknown")->value(), "");
    EXPECT_TRUE(g_qvUIVars.hasQvUIVar("unknown")); // an unknown name gets an empty entry
    EXPECT_EQ(g_qvUIVars.getQvUIVarSafe("$var-size"), "10 20");
    // getQvUIVarSafe() takes the full "$var-" form and hands an unknown reference back unchanged
    // without creating an entry. That is why this part uses a fresh name: "unknown" got its entry
    // from the read above.
    EXPECT_EQ(g_qvUIVars.getQvUIVarSafe("$var-missing"), "$var-missing");
    EXPECT_FALSE(g_qvUIVars.hasQvUIVar("missing"));
    EXPECT_EQ(g_qvUIVars.getQvUIVar("size"), "10 20");

    auto node = QvMLNode::create("k", "$var-size");
    node->setSource("f:1");
    // The message must carry both the reference and the text it resolved to, since "10 20" alone
    // would not lead back to the line in the file. The type name goes through demangle_type
    // because its spelling depends on the compiler.
    EXPECT_EQ(exceptionText([&] { node->value<int>(); }),
              std::string("QvML error in 'f:1': failed to cast var value '$var-size' (var value '10 20') to type '") +
                  stdext::demangle_type<int>() + "'");
}

TEST(QvMLNodeTest, TypedReadsKeepQuotesAndNameTheType)
{
    auto node = [](const char* value) { return QvMLNode::create("k", value); };
    EXPECT_EQ(node("12")->value<int>(), 12);
    // An empty value reads as 0 for an int and does not throw.
    EXPECT_EQ(node("")->value<int>(), 0);
    EXPECT_TRUE(node("true")->value<bool>());
    EXPECT_FLOAT_EQ(node("-.25")->value<float>(), -0.25f);
    EXPECT_EQ(node("123456789012")->value<int64_t>(), 123456789012);
    EXPECT_EQ(node("1 2")->value<Point>(), Point(1, 2));
    EXPECT_EQ(node("1 2 3 4")->value<Rect>(), Rect(1, 2, 3, 4));
    EXPECT_EQ(node("#ff0000")->value<Color>(), Color::red);

    // Typed reads convert the text with its quotes still on, unlike plain text reads, so a quoted
    // 12 is not a number and the quotes appear in the message.
    auto quotedNumber = node("\"12\"");
    quotedNumber->setSource("/x.qvml:7");
    EXPECT_EQ(exceptionText([&] { quotedNumber->value<int>(); }),
              std::string("QvML error in '/x.qvml:7': failed to cast node value '\"12\"' to type '") +
                  stdext::demangle_type<int>() + "'");
    EXPECT_THROW(node("yes")->value<bool>(), QvMLException);
    EXPECT_THROW(node("1,2")->value<Point>(), QvMLException);
    EXPECT_THROW(node("Red")->value<Color>(), QvMLException);
}

TEST(QvMLNodeTest, ValueAtFallsBackOnlyForMissingOrNullChildren)
{
    auto node = QvMLNode::create("root");
    auto nullChild = QvMLNode::create("n", true);
    nullChild->setNull(true);
    node->addChild(nullChild);
    node->addChild(QvMLNode::create("bad", "letters"));
    node->addChild(QvMLNode::create("good", "5"));
    node->addChild(QvMLNode::create("flag", "true"));

    EXPECT_EQ(node->valueAt<int>("missing", 7), 7);
    EXPECT_EQ(node->valueAt<int>("n", 7), 7);
    EXPECT_EQ(node->valueAt<int>("good", 7), 5);
    // A child that is present but cannot be converted throws; the fallback of 7 must not hide a
    // mistyped setting.
    EXPECT_THROW(node->valueAt<int>("bad", 7), QvMLException);
    EXPECT_TRUE(node->valueAt<bool>("flag", false));
    EXPECT_FALSE(node->valueAt<bool>("missing", false));
}

TEST(QvMLNodeTest, ExceptionMessagesOfDocuments)
{
    auto document = QvMLDocument::create();
    EXPECT_EQ(document->tag(), "doc");
    // Without a source the line number is left out as well, even though 4 was passed.
    EXPECT_STREQ(QvMLException(*document, "oops", 4).what(), "QvML error: oops");
    document->setSource("/f.qvml");
    EXPECT_STREQ(QvMLException(*document, "oops", 4).what(), "QvML error in '/f.qvml' at line 4: oops");
    EXPECT_STREQ(QvMLException(*document, "oops", 0).what(), "QvML error in '/f.qvml' at line 0: oops");
    EXPECT_STREQ(QvMLException(*document, "oops").what(), "QvML error in '/f.qvml': oops");
    const QvMLNode& asNode = *document;
    EXPECT_STREQ(QvMLException(asNode, "oops").what(), "QvML error in '/f.qvml': oops");
}

TEST(QvMLNodeTest, StreamsAreReadWhole)
{
    std::istringstream crlf("a: 1\r\nb:\r\n  c: 2\r\n");
    std::istringstream lf("a: 1\nb:\n  c: 2\n");
    const auto fromCrlf = QvMLDocument::parse(crlf, "crlf");
    const auto fromLf = QvMLDocument::parse(lf, "lf");
    EXPECT_EQ(fromCrlf->emit(), fromLf->emit());
    // The carriage returns must not disturb the line count: "c" is on the third line in both
    // streams.
    EXPECT_EQ(fromCrlf->at("b")->at("c")->source(), "crlf:3");

    std::istringstream separated(std::string("a: 1\x01"
                                             "b: 2"));
    const auto document = QvMLDocument::parse(separated, "s");
    EXPECT_EQ(document->at("b")->value<int>(), 2);
    EXPECT_EQ(document->at("b")->source(), "s:2");

    std::istringstream broken;
    broken.setstate(std::ios::failbit);
    try {
        QvMLDocument::parse(broken, "in");
        // Reached only when parse() returns normally, which would mean that the failed stream was
        // read as an empty document.
        FAIL();
    } catch (const QvMLException& e) {
        EXPECT_STREQ(e.what(), "QvML error in 'in': cannot read from input stream");
    }
}

// Small nodes scan their children, large ones index them by tag; both must give the same answers.
class QvMLNodeFanOutTest : public ::testing::TestWithParam<int>
{
protected:
    /// A node that already holds `GetParam()` children of other tags.
    QvMLNodePtr padded()
    {
        // Every padding child has its own tag, so none replaces another and the node starts with
        // exactly GetParam() children, in number order.
        auto node = QvMLNode::create("root");
        for (int i = 0; i < GetParam(); ++i)
            node->addChild(QvMLNode::create("pad" + std::to_string(i), std::to_string(i)));
        return node;
    }
    /// The children after the padding.
    std::vector<std::string> tail(const QvMLNode& node)
    {
        // Counts on the padding still being in front and complete; after a padding child is
        // removed, the cut takes one of the test's own children instead.
        std::vector<std::string> tags = tagsOf(node);
        tags.erase(tags.begin(), tags.begin() + GetParam());
        return tags;
    }
    // Builds a non-unique child with a value, which create(tag, value) cannot do because it makes
    // the node unique.
    static QvMLNodePtr plain(const std::string& tag, const std::string& value)
    {
        auto child = QvMLNode::create(tag);
        child->setValue(value);
        return child;
    }
};

TEST_P(QvMLNodeFanOutTest, ReplacementLookupAndRemovalKeepDocumentOrder)
{
    auto node = padded();
    auto nullA = QvMLNode::create("a", false);
    nullA->setNull(true);
    node->addChild(nullA);
    node->addChild(plain("a", "1"));
    node->addChild(plain("b", "b"));
    node->addChild(plain("a", "2"));
    EXPECT_EQ(node->get("a")->rawValue(), "1"); // the null one is skipped
    EXPECT_EQ(tail(*node), (std::vector<std::string>{"a=", "a=1", "b=b", "a=2"}));

    // A unique child takes the first slot of its tag and drops the others, the null one included.
    node->addChild(QvMLNode::create("a", "u"));
    EXPECT_EQ(tail(*node), (std::vector<std::string>{"a=u", "b=b"}));
    EXPECT_EQ(node->size(), GetParam() + 2);

    const QvMLNodePtr b = node->get("b");
    EXPECT_TRUE(node->removeChild(b));
    EXPECT_FALSE(node->removeChild(b));
    EXPECT_FALSE(node->removeChild(nullptr));
    EXPECT_EQ(node->get("b"), nullptr);
    EXPECT_EQ(node->size(), GetParam() + 1);
    node->addChild(QvMLNode::create("b", "again"));
    node->writeIn("item");
    EXPECT_EQ(tail(*node), (std::vector<std::string>{"a=u", "b=again", "=item"}));
    EXPECT_EQ(node->atIndex(GetParam() + 1)->rawValue(), "again");
    // List items have an empty tag, so looking up the empty tag finds the first of them.
    EXPECT_EQ(node->get("")->rawValue(), "item");

    // Removing most children leaves the rest in order, found by tag and by index.
    for (int i = 0; i < GetParam(); i += 2)
        EXPECT_TRUE(node->removeChild(node->get("pad" + std::to_string(i))));
    for (int i = 1; i < GetParam(); i += 2)
        EXPECT_EQ(node->get("pad" + std::to_string(i))->rawValue(), std::to_string(i));
    // With 40 padding children the 20 even ones are gone, leaving 20 plus a, b and the item, so
    // 23; with none it is just 3.
    EXPECT_EQ(node->size(), GetParam() / 2 + 3);
    EXPECT_EQ(node->atIndex(node->size() - 1)->rawValue(), "item");

    // A child retagged while in the node can still be removed.
    auto retagged = node->get("a");
    // Removal has to find the child by identity even though its tag is no longer the one it was
    // added under.
    retagged->setTag("renamed");
    EXPECT_TRUE(node->removeChild(retagged));
    EXPECT_EQ(node->get("b")->rawValue(), "again");
}

TEST_P(QvMLNodeFanOutTest, ClonesAndMergesOfLargeNodesStayConsistent)
{
    auto node = padded();
    auto withChildren = QvMLNode::create("m", "old");
    withChildren->addChild(QvMLNode::create("k1", "1"));
    node->addChild(withChildren);
    node->addChild(plain("dup", "1"));
    node->addChild(plain("dup", "2"));
    // Leaves a gap before the clone is taken. Without padding, get() returns null and the call
    // removes nothing.
    node->removeChild(node->get("pad0"));

    auto clone = node->clone();
    EXPECT_EQ(tagsOf(*clone), tagsOf(*node));
    clone->addChild(QvMLNode::create("dup", "u"));
    // Only the last entry is checked, because with pad0 gone the cut in tail() reaches one child
    // past the padding and takes "m" with it.
    EXPECT_EQ(tail(*clone).back(), "dup=u");
    EXPECT_EQ(clone->get("dup")->rawValue(), "u");
    EXPECT_EQ(node->get("dup")->rawValue(), "1");

    auto fresh = QvMLNode::create("m", "new");
    fresh->addChild(QvMLNode::create("k2", "2"));
    node->addChild(fresh);
    EXPECT_EQ(node->get("m"), fresh);
    EXPECT_EQ(tagsOf(*fresh), (std::vector<std::string>{"k1=1", "k2=2"}));

    auto target = QvMLNode::create("t");
    target->copy(node);
    EXPECT_EQ(tagsOf(*target), tagsOf(*node));
    EXPECT_EQ(target->get("dup")->rawValue(), "1");
}

TEST_P(QvMLNodeFanOutTest, RepeatedSetAndRemoveKeepsEveryKeyFindable)
{
    // Settings are written and removed over and over; removed keys must not hide or shadow others.
    auto node = padded();
    for (int round = 0; round < 30; ++round) {
        for (int key = 0; key < 50; ++key)
            node->addChild(QvMLNode::create("k" + std::to_string(key), std::to_string(round)));
        // Each round writes all 50 keys and then removes every third one, starting at 0, 1 or 2 in
        // turn, so the next round both replaces existing keys and adds removed ones again.
        for (int key = round % 3; key < 50; key += 3)
            EXPECT_TRUE(node->removeChild(node->get("k" + std::to_string(key))));
    }
    int removed = 0;
    for (int key = 0; key < 50; ++key) {
        const QvMLNodePtr child = node->get("k" + std::to_string(key));
        // The last round is 29, and 29 % 3 is 2, so keys 2, 5, up to 47 are missing: 16 of them.
        // The other 34 hold "29", which makes the size 34 with no padding and 74 with 40.
        removed += key % 3 == 29 % 3 ? 1 : 0;
        if (key % 3 == 29 % 3)
            EXPECT_EQ(child, nullptr) << key;
        else
            EXPECT_EQ(child->rawValue(), "29") << key;
    }
    for (int i = 0; i < GetParam(); ++i)
        EXPECT_EQ(node->get("pad" + std::to_string(i))->rawValue(), std::to_string(i));
    EXPECT_EQ(node->size(), GetParam() + 50 - removed);
}

TEST_P(QvMLNodeFanOutTest, SharingCopiesAndMergesNeverChangeTheNodesTheyShare)
{
    auto base = padded();
    auto block = QvMLNode::create("block", "b");
    block->addChild(QvMLNode::create("k1", "1"));
    base->addChild(block);
    base->addChild(QvMLNode::create("key", "base"));
    base->addChild(plain("item", "i"));
    // Taken before any sharing, so the later comparison shows whether the merge wrote through to
    // the base.
    const std::vector<std::string> declared = tagsOf(*base);

    auto copy = base->cloneSharingChildren();
    EXPECT_EQ(tagsOf(*copy), declared);
    // The same node object, not an equal one: only the parent is new.
    EXPECT_EQ(copy->get("block"), block);

    // The merged node's children: a plain key taking a unique key's place, a block whose children
    // merge with the shared block's, a unique key, and a non-unique child that takes no place.
    auto extra = QvMLNode::create("extra");
    auto plainKey = plain("key", "mine");
    extra->addChild(plainKey);
    auto otherBlock = QvMLNode::create("block", "o");
    otherBlock->addChild(QvMLNode::create("k2", "2"));
    extra->addChild(otherBlock);
    auto unique = QvMLNode::create("new", "n");
    extra->addChild(unique);
    auto item = plain("item", "j");
    extra->addChild(item);
    copy->mergeSharing(extra);

    EXPECT_EQ(tail(*copy), (std::vector<std::string>{"block=b", "key=mine", "item=i", "new=n", "item=j"}));
    // The block needed a change, so the copy must now hold a new node with both keys, while the
    // shared one still has only k1.
    EXPECT_EQ(tagsOf(*copy->get("block")), (std::vector<std::string>{"k1=1", "k2=2"}));
    // The child in the copy is unique but plainKey is not, so the merge put in a changed copy
    // instead of flagging the caller's node.
    EXPECT_TRUE(copy->get("key")->isUnique());
    EXPECT_EQ(copy->get("new"), unique); // what needs no change is shared
    EXPECT_EQ(copy->atIndex(copy->size() - 1), item);
    // Neither the base nor the merged node changed.
    EXPECT_EQ(tagsOf(*base), declared);
    EXPECT_EQ(tagsOf(*block), (std::vector<std::string>{"k1=1"}));
    EXPECT_FALSE(plainKey->isUnique());
    EXPECT_EQ(tagsOf(*otherBlock), (std::vector<std::string>{"k2=2"}));

    // A replaced child keeps its place, and lookups find it by its new tag only.
    auto renamed = QvMLNode::create("text", "3");
    EXPECT_TRUE(copy->replaceChild(copy->get("new"), renamed));
    // The node "new" has already left its place, so there is nothing to replace and the call
    // reports false.
    EXPECT_FALSE(copy->replaceChild(unique, renamed));
    EXPECT_EQ(copy->get("text"), renamed);
    EXPECT_FALSE(copy->get("new"));
    EXPECT_EQ(tail(*copy), (std::vector<std::string>{"block=b", "key=mine", "item=i", "text=3", "item=j"}));
    EXPECT_EQ(unique->tag(), "new");
}

// With 0 the nodes hold just what each test adds; with 40 the same steps run on a node that is
// large from the start.
INSTANTIATE_TEST_SUITE_P(SmallAndIndexed, QvMLNodeFanOutTest, ::testing::Values(0, 40));

} // namespace
