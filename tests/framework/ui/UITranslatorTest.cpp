/*
 * Checks how the words and tags of a style are turned into numbers and keys. One table sends each
 * word through four translators, as a word may mean something to one of them and nothing to the
 * others. The other tests follow a tag to its key: by name or alias, split at an anchor's dot, and
 * stored in a node that is cloned, retagged, copied or merged.
 */
#include "framework/ui/UITranslator.h"
#include "framework/markup/QvMLNode.h"
#include "framework/ui/UIStyleKeys.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

TEST(UITranslatorTest, WordsAreFoldedAndTrimmedThenMatchedExactly)
{
    // A word a translator does not know gives 0 for alignment, edge and policy, but -1 for the
    // state. "left" has an alignment and an edge, "hover" only a state.
    const struct
    {
        const char* text;
        int alignment;
        int edge;
        int policy;
        int state;
    } cases[] = {
        {" TopLeft\t", 5, 0, 0, -1},
        {"bottomright", 10, 0, 0, -1},
        {"left", 33, 3, 0, -1},
        {"right", 34, 4, 0, -1},
        {"top", 20, 1, 0, -1},
        {"bottom", 24, 2, 0, -1},
        {"center", 48, 0, 0, -1},
        {"top-left", 0, 0, 0, -1},
        {"horizontalCenter", 0, 6, 0, -1},
        {"verticalcenter", 0, 5, 0, -1},
        {"hcenter", 0, 0, 0, -1},
        {"First", 0, 0, 1, 128},
        {"last", 0, 0, 2, 512},
        {"", 0, 0, 0, -1},
        {"hover", 0, 0, 0, 4},
        {"Disabled", 0, 0, 0, 16},
        {"mobile", 0, 0, 0, 8192},
        {"focused", 0, 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(translateAlignment(c.text), c.alignment);
        EXPECT_EQ(translateAnchorEdge(c.text), c.edge);
        EXPECT_EQ(translateAutoFocusPolicy(c.text), c.policy);
        EXPECT_EQ(translateState(c.text), c.state);
    }
}

TEST(UITranslatorTest, AliasTagsAreEightHexDigitsDistinctFromEveryKey)
{
    const char* keys[] = {
        "id",   "color",           "width", "anchors", "fill", "centerIn", "text", "image-source", "border-width-top",
        "left", "horizontalcenter"};
    std::set<std::string> aliases;
    for (const char* key : keys) {
        const std::string alias = styleAliasOf(key);
        EXPECT_EQ(alias.size(), 8u);
        EXPECT_EQ(alias.find_first_not_of("0123456789abcdef"), std::string::npos);
        // The set refuses a second equal alias, so a collision between two keys fails here and
        // names the later one.
        EXPECT_TRUE(aliases.insert(alias).second) << key;
    }
    EXPECT_EQ(findStyleKey(styleAliasOf("width")), StyleKey::Width);
    EXPECT_EQ(findStyleKey(styleAliasOf("layout")), StyleKey::None); // layout and the tooltips have none
    // Unlike the words above, keys are matched with their case.
    EXPECT_EQ(findStyleKey("Width"), StyleKey::None);
    EXPECT_EQ(translateAnchorEdge(styleAliasOf("left")), Fw::AnchorLeft);

    std::string_view edge;
    // A named string, so it still exists when the view in edge is read.
    const std::string aliasKey = styleAliasOf("anchors") + ".top";
    EXPECT_TRUE(splitAnchorKey(aliasKey, edge));
    EXPECT_EQ(edge, "top");
    EXPECT_FALSE(splitAnchorKey("anchor.top", edge));
}

TEST(UITranslatorTest, ANodeKeepsTheKeyOfItsTagOnlyWhileItHasThatTag)
{
    const QvMLNodePtr node = QvMLNode::create("width", "4");
    EXPECT_EQ(findStyleKey(*node), StyleKey::Width);
    EXPECT_EQ(findStyleKey(*node->clone()), StyleKey::Width);
    node->setTag("height");
    EXPECT_EQ(findStyleKey(*node), StyleKey::Height);
    const QvMLNodePtr other = QvMLNode::create("Width", "4");
    EXPECT_EQ(findStyleKey(*other), StyleKey::None);
    other->copy(node);
    EXPECT_EQ(findStyleKey(*other), StyleKey::Height);
    // Merging takes over the other node's tag, and the key has to follow it.
    other->merge(QvMLNode::create("tooltip"));
    EXPECT_EQ(findStyleKey(*other), StyleKey::Tooltip);
}

} // namespace
