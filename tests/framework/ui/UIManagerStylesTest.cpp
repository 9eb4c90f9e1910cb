#include "UIStyleFixture.h"

#include "framework/markup/QvUIVariables.h"
#include "framework/ui/UIBoxLayout.h"

namespace {

using UIManagerStylesTest = UIStyleTest;

TEST_F(UIManagerStylesTest, ClassStylesAreMadeOnFirstRequestAndOtherNamesAreNotRegistered)
{
    const QvMLNodePtr style = g_ui.getStyle("UITextEdit");
    ASSERT_TRUE(style);
    EXPECT_EQ(style->tag(), "UITextEdit");
    ASSERT_EQ(style->children().size(), 1u);
    EXPECT_EQ(style->get("__class")->value(), "UITextEdit");
    EXPECT_EQ(g_ui.getStyle("UITextEdit"), style);
    EXPECT_EQ(g_ui.getStyleClass("UITextEdit"), "UITextEdit");

    EXPECT_FALSE(g_ui.getStyle("Button"));
    EXPECT_EQ(g_ui.getStyleClass("Button"), "");
    EXPECT_FALSE(g_ui.getStyle("uiLower"));
}

TEST_F(UIManagerStylesTest, DerivedStylesHoldTheirBaseKeysWithTheirOwnReplacingAndFollowing)
{
    ASSERT_TRUE(g_ui.importStyleFromString("Panel < UIWidget\n"
                                           "  color: red\n"
                                           "  width: 10\n"
                                           "Button < Panel\n"
                                           "  width: 20\n"
                                           "  height: 5\n"));
    const QvMLNodePtr button = g_ui.getStyle("Button");
    ASSERT_TRUE(button);
    std::vector<std::string> tags;
    for (const QvMLNodePtr& child : button->children())
        tags.emplace_back(child->tag());
    EXPECT_EQ(tags, (std::vector<std::string>{"__class", "color", "width", "height"}));
    EXPECT_EQ(button->get("width")->value(), "20");
    EXPECT_EQ(g_ui.getStyleClass("Button"), "UIWidget");

    // A later plain declaration replaces the style, base and all.
    ASSERT_TRUE(g_ui.importStyleFromString("Button < UIWidget\n  height: 6\n"));
    EXPECT_FALSE(g_ui.getStyle("Button")->get("color"));

    // Declared on itself, a style extends the one registered under its name; on a style made from it,
    // it takes that one as it stands, so no chain of bases loops.
    ASSERT_TRUE(g_ui.importStyleFromString("Button < Button\n  color: blue\n"
                                           "Wide < Button\n  width: 30\n"
                                           "Button < Wide\n  height: 7\n"));
    const QvMLNodePtr redeclared = g_ui.getStyle("Button");
    EXPECT_EQ(redeclared->get("color")->value(), "blue");
    EXPECT_EQ(redeclared->get("width")->value(), "30");
    EXPECT_EQ(redeclared->get("height")->value(), "7");
    EXPECT_EQ(g_ui.getStyleClass("Button"), "UIWidget");
    const UIWidgetPtr widget = g_ui.createWidget("Button", root);
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->getSize(), Size(30, 7));
}

TEST_F(UIManagerStylesTest, AUniqueStyleGivesWayOnlyToAnotherUniqueDeclaration)
{
    ASSERT_TRUE(g_ui.importStyleFromString("#Window < UIWidget\n"
                                           "  width: 1\n"
                                           "Window < UIWidget\n"
                                           "  width: 2\n"
                                           "MainWindow < Window\n"));
    EXPECT_EQ(g_ui.getStyle("Window")->get("width")->value(), "1");
    EXPECT_EQ(g_ui.getStyle("MainWindow")->get("__unique")->value(), "true");

    ASSERT_TRUE(g_ui.importStyleFromString("#Window < UIWidget\n  width: 3\n"));
    EXPECT_EQ(g_ui.getStyle("Window")->get("width")->value(), "3");
    // The derived style is unique too: a plain redeclaration of it is ignored.
    ASSERT_TRUE(g_ui.importStyleFromString("MainWindow < UIWidget\n  width: 4\n"));
    EXPECT_EQ(g_ui.getStyle("MainWindow")->get("width")->value(), "1");
}

TEST_F(UIManagerStylesTest, BadDeclarationsStopTheImportAtThemWithTheirReason)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"A < B < C\n", "not a valid style declaration"},
        {"Bare\n  width: 1\n", "not a valid style declaration"},
        {"Child < Unknown\n", "base style 'Unknown', is not defined"},
        {"UIFancy < Unknown\n", "base style 'Unknown', is not defined"},
        {"Self < Self\n", "base style 'Self', is not defined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile("/bad.qvui", std::string("Before < UIWidget\n") + c.text + "After < UIWidget\n");
        EXPECT_FALSE(g_ui.importStyle("/bad"));
        EXPECT_TRUE(loggedContaining("Failed to import UI styles from '/bad': "));
        EXPECT_TRUE(loggedContaining(c.error));
        EXPECT_TRUE(g_ui.getStyle("Before"));
        EXPECT_FALSE(g_ui.getStyle("After"));
        g_ui.clearStyles();
    }
    // A name whose base was missing stays known without a style, even a class-like name.
    writeFile("/bad.qvui", "UIFancy < Unknown\n");
    g_ui.importStyle("/bad.qvui");
    EXPECT_FALSE(g_ui.getStyle("UIFancy"));
    EXPECT_FALSE(g_ui.importStyle("/missing"));
    EXPECT_TRUE(loggedContaining("Failed to import UI styles from '/missing': "));
}

TEST_F(UIManagerStylesTest, VariablesStandForValuesReadAfterThem)
{
    writeFile("/vars.qvui", "$var-wide: 40\n"
                            "Wide < UIWidget\n"
                            "  width: $var-wide\n");
    ASSERT_TRUE(g_ui.importStyle("/vars.qvui"));
    EXPECT_EQ(g_ui.getQvUIVarSafe("$var-wide"), "40");
    EXPECT_EQ(g_ui.getQvUIVarSafe("wide"), "40");
    EXPECT_EQ(g_ui.getQvUIVarSafe("narrow"), "narrow");
    EXPECT_FALSE(g_qvUIVars.hasQvUIVar("narrow"));

    const UIWidgetPtr first = g_ui.createWidget("Wide", root);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getWidth(), 40);
    ASSERT_TRUE(g_ui.importStyleFromString("$var-wide: 60\n"));
    EXPECT_EQ(first->getWidth(), 40);
    EXPECT_EQ(g_ui.createWidget("Wide", root)->getWidth(), 60);
}

TEST_F(UIManagerStylesTest, AValueThatManyWidgetsReadFollowsEveryChangeOfItsText)
{
    // The two rects differ only in their 16th character; the same text "1" is an int and a float.
    ASSERT_TRUE(g_ui.importStyleFromString("Box < UIWidget\n"
                                           "  rect: 1000 2000 30 401\n"
                                           "  width: 1\n"
                                           "  opacity: 1\n"
                                           "  $checked:\n"
                                           "    opacity: 0.5\n"
                                           "Other < UIWidget\n"
                                           "  rect: 1000 2000 30 402\n"
                                           "  opacity: 0.25\n"));
    const UIWidgetPtr first = g_ui.createWidget("Box", root);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getRect(), Rect(1000, 2000, 1, 401));
    EXPECT_FLOAT_EQ(first->getOpacity(), 1.0f);
    EXPECT_EQ(g_ui.createWidget("Other", root)->getRect(), Rect(1000, 2000, 30, 402));

    // A merge changes that widget alone; a widget made after it reads the style as declared.
    first->mergeStyle(node("More\n  width: 40\n  opacity: 0.25\n"));
    EXPECT_EQ(first->getWidth(), 40);
    EXPECT_FLOAT_EQ(first->getOpacity(), 0.25f);
    const UIWidgetPtr second = g_ui.createWidget("Box", root);
    EXPECT_EQ(second->getWidth(), 1);
    EXPECT_FLOAT_EQ(second->getOpacity(), 1.0f);

    // A state style's value, read for one widget, and the base value it gives way to again.
    second->setChecked(true);
    EXPECT_FLOAT_EQ(second->getOpacity(), 0.5f);
    second->setChecked(false);
    EXPECT_FLOAT_EQ(second->getOpacity(), 1.0f);

    // The style declared again with other values: widgets made after read those.
    ASSERT_TRUE(g_ui.importStyleFromString("Box < UIWidget\n  width: 70\n  opacity: 0.75\n"));
    const UIWidgetPtr third = g_ui.createWidget("Box", root);
    EXPECT_EQ(third->getWidth(), 70);
    EXPECT_FLOAT_EQ(third->getOpacity(), 0.75f);
    EXPECT_EQ(second->getWidth(), 1);

    // A text that is no value fails for every widget that reads it, not only for the first.
    ASSERT_TRUE(g_ui.importStyleFromString("Bad < UIWidget\n  height: 9z\n"));
    g_ui.createWidget("Bad", root);
    g_ui.createWidget("Bad", root);
    EXPECT_EQ(countLogged("failed to cast node value '9z' to type 'int'"), 2u);
}

TEST_F(UIManagerStylesTest, WidgetsAreMadeThroughTheirClassThenStyledThenGivenTheirChildren)
{
    runLua("order = {}");
    const UIWidgetPtr window = load("Panel < UIWidget\n"
                                    "  @onSetup: table.insert(order, self:getId())\n"
                                    "Panel\n"
                                    "  id: window\n"
                                    "  width: 100\n"
                                    "  Panel\n"
                                    "    id: a\n"
                                    "  Panel\n"
                                    "    id: b\n"
                                    "    Panel\n"
                                    "      id: b1\n"
                                    "  UIWidget\n"
                                    "    id: c\n");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->getParent(), root);
    EXPECT_EQ(window->getWidth(), 100);
    std::vector<std::string> ids;
    for (const UIWidgetPtr& child : window->getChildren())
        ids.push_back(child->getId());
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
    // Each child's setup runs before its parent's, in file order.
    runLua("assert(table.concat(order, ' ') == 'a b1 b window', table.concat(order, ' '))");
    // The style the widget keeps holds only its properties.
    for (const QvMLNodePtr& child : window->getStyle()->children())
        EXPECT_TRUE(child->isUnique()) << child->tag();

    const UIWidgetPtr bare = g_ui.createWidget("UIWidget", nullptr);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->getParent());
    EXPECT_EQ(bare->getStyle()->get("__class")->value(), "UIWidget");
}

TEST_F(UIManagerStylesTest, EveryWidgetOfAStyleStartsFromTheStyleAsDeclared)
{
    runLua("made = 0 function nextNumber() made = made + 1 return made end");
    ASSERT_TRUE(g_ui.importStyleFromString("Counter < UIWidget\n"
                                           "  !text: nextNumber()\n"
                                           "  layout:\n"
                                           "    type: horizontalBox\n"
                                           "    spacing: 2\n"
                                           "Pair < UIWidget\n"
                                           "  Counter\n"
                                           "    id: left\n"
                                           "    layout:\n"
                                           "      fit-children: true\n"
                                           "  Counter\n"
                                           "    id: right\n"));
    // Each widget evaluates the expression key anew; a declared layout block merges with the style's.
    const UIWidgetPtr first = g_ui.createWidget("Pair", root);
    const UIWidgetPtr second = g_ui.createWidget("Pair", root);
    ASSERT_TRUE(first && second);
    const UIWidgetPtr left = first->getChildById("left");
    const UIWidgetPtr right = first->getChildById("right");
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->getText(), "1");
    EXPECT_EQ(right->getText(), "2");
    EXPECT_EQ(second->getChildById("left")->getText(), "3");
    const auto leftLayout = std::dynamic_pointer_cast<UIBoxLayout>(left->getLayout());
    const auto rightLayout = std::dynamic_pointer_cast<UIBoxLayout>(right->getLayout());
    ASSERT_TRUE(leftLayout && rightLayout);
    EXPECT_TRUE(leftLayout->isFitChildren());
    EXPECT_EQ(leftLayout->getSpacing(), 2);
    EXPECT_FALSE(rightLayout->isFitChildren());

    // Merging into one widget's style reaches neither its sibling nor the registered styles.
    left->mergeStyle(node("More\n  layout:\n    spacing: 7\n"));
    EXPECT_EQ(left->getStyle()->get("layout")->valueAt<int>("spacing", 0), 7);
    EXPECT_EQ(right->getStyle()->get("layout")->valueAt<int>("spacing", 0), 2);
    const QvMLNodePtr counter = g_ui.getStyle("Counter");
    EXPECT_TRUE(counter->get("!text"));
    EXPECT_FALSE(counter->get("text"));
    EXPECT_EQ(counter->get("layout")->children().size(), 2u);
    EXPECT_EQ(counter->get("layout")->valueAt<int>("spacing", 0), 2);
    EXPECT_EQ(g_ui.getStyle("Pair")->get("Counter")->get("layout")->children().size(), 1u);
}

TEST_F(UIManagerStylesTest, ScriptsSeeAMadeWidgetUnderItsDefaultIdUntilItsStyleRenamesIt)
{
    g_lua.bindClassMemberFunction<UIWidget>("getParent", &UIWidget::getParent);
    // The class's create notes each widget and the id it is made with; the handlers and the expression
    // key note whether the parent holds the widget under that id, and under its current one.
    runLua(R"(
        seen = {}
        local create = UIWidget.create
        function UIWidget.create() last = create() made = last:getId() return last end
        function note(event, widget)
            local parent = widget:getParent()
            table.insert(seen, event .. ' ' .. tostring(parent[made] == widget) .. ' ' ..
                               tostring(parent[widget:getId()] == widget))
            return event
        end
    )");
    const auto madeId = [] {
        g_lua.getGlobal("made");
        return g_lua.popString();
    };
    const auto seen = [this](const std::string& expected) {
        runLua("assert(table.concat(seen, ', ') == '" + expected + "', table.concat(seen, ', ')) seen = {}");
    };

    ASSERT_TRUE(g_ui.importStyleFromString("Evaluated < UIWidget\n"
                                           "  !text: note('expression', last)\n"));
    const UIWidgetPtr evaluated = load("Evaluated\n  id: evaluated\n");
    ASSERT_TRUE(evaluated);
    EXPECT_EQ(evaluated->getText(), "expression");
    seen("expression true true");
    EXPECT_TRUE(root->hasLuaField("evaluated"));
    EXPECT_FALSE(root->hasLuaField(madeId()));

    runLua("function UIWidget:onCreate() note('create', self) end "
           "function UIWidget:onIdChange() note('id', self) end");
    ASSERT_TRUE(load("UIWidget\n  id: handled\n"));
    seen("create true true, id true false");
    EXPECT_TRUE(root->hasLuaField("handled"));
    EXPECT_FALSE(root->hasLuaField(madeId()));

    // With no script to see it, the default id is stored only when the style gives no other.
    runLua("UIWidget.onCreate = nil UIWidget.onIdChange = nil");
    ASSERT_TRUE(load("UIWidget\n  id: quiet\n"));
    EXPECT_TRUE(root->hasLuaField("quiet"));
    EXPECT_FALSE(root->hasLuaField(madeId()));
    const UIWidgetPtr unnamed = load("UIWidget\n  width: 4\n");
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->getId(), madeId());
    EXPECT_TRUE(root->hasLuaField(madeId()));
    unnamed->destroy();
    EXPECT_FALSE(root->hasLuaField(madeId()));
}

TEST_F(UIManagerStylesTest, AFailedCreationLeavesNothingUnderTheParent)
{
    ASSERT_TRUE(g_ui.importStyleFromString("Broken < UIWidget\n"
                                           "  Fine < UIWidget\n"
                                           "  Missing\n"));
    // "Fine < UIWidget" as a child line names a style of that whole text, which does not exist.
    EXPECT_FALSE(g_ui.createWidget("Broken", root));
    EXPECT_TRUE(
        loggedContaining("failed to create widget from style 'Broken': 'Fine < UIWidget' is not a defined style"));
    EXPECT_EQ(root->getChildCount(), 0);

    EXPECT_FALSE(g_ui.createWidget("Nothing", root));
    EXPECT_TRUE(loggedContaining("failed to create widget from style 'Nothing': 'Nothing' is not a defined style"));

    // A class without a create function gives no widget; the parent reports the null child first.
    ASSERT_TRUE(g_ui.importStyleFromString("Odd < UIOdd\n"));
    EXPECT_FALSE(g_ui.createWidget("Odd", root));
    EXPECT_TRUE(loggedContaining("attempt to add a null child into a UIWidget"));
    EXPECT_TRUE(loggedContaining("unable to create widget of type 'UIOdd'"));
    EXPECT_EQ(root->getChildCount(), 0);
}

TEST_F(UIManagerStylesTest, AStyleWhoseChildrenLeadBackToItIsRefused)
{
    ASSERT_TRUE(g_ui.importStyleFromString("Loop < UIWidget\n"
                                           "  Hop\n"
                                           "Hop < UIWidget\n"
                                           "  Loop\n"
                                           "Box < UIWidget\n"));
    EXPECT_FALSE(g_ui.createWidget("Loop", root));
    EXPECT_TRUE(loggedContaining("style 'Loop' contains itself"));
    EXPECT_EQ(root->getChildCount(), 0);

    // An expression key makes the style's nodes anew when it is applied; the loop is found all the same.
    ASSERT_TRUE(g_ui.importStyleFromString("Row < UIWidget\n"
                                           "  !text: 'row'\n"
                                           "  Row\n"));
    EXPECT_FALSE(g_ui.createWidget("Row", root));
    EXPECT_TRUE(loggedContaining("style 'Row' contains itself"));

    // A chain of styles each holding the next is made up to a depth far beyond real windows.
    std::string chain;
    for (int i = 0; i < 150; ++i)
        chain += "Link" + std::to_string(i) + " < UIWidget\n  Link" + std::to_string(i + 1) + "\n";
    chain += "Link150 < UIWidget\n";
    ASSERT_TRUE(g_ui.importStyleFromString(chain));
    const UIWidgetPtr shallow = g_ui.createWidget("Link60", root);
    ASSERT_TRUE(shallow);
    EXPECT_EQ(shallow->recursiveGetChildren().size(), 90u);
    shallow->destroy();
    EXPECT_FALSE(g_ui.createWidget("Link0", root));
    EXPECT_TRUE(loggedContaining("nests widgets deeper than 100 levels"));
    EXPECT_EQ(root->getChildCount(), 0);

    // The same style nested by a widget file is no loop.
    const UIWidgetPtr outer = load("Box\n  id: outer\n  Box\n    id: inner\n    Box\n      id: innermost\n");
    ASSERT_TRUE(outer);
    EXPECT_TRUE(outer->recursiveGetChildById("innermost"));
}

TEST_F(UIManagerStylesTest, AWidgetFileHasAtMostOneMainWidget)
{
    writeFile("/ui/two.qvui", "Label < UIWidget\n"
                              "Label\n  id: first\n"
                              "Label\n  id: second\n");
    EXPECT_FALSE(g_ui.loadUI("/ui/two.qvui", root));
    EXPECT_TRUE(
        loggedContaining("failed to load UI from '/ui/two.qvui': cannot have multiple main widgets in qvui files"));
    // The style stays registered; the first widget of the failed file does not stay.
    EXPECT_TRUE(g_ui.getStyle("Label"));
    EXPECT_EQ(root->getChildCount(), 0);

    writeFile("/ui/styles.qvui", "$var-gap: 3\nOnly < UIWidget\n");
    EXPECT_FALSE(g_ui.loadUI("/ui/styles.qvui", root));
    EXPECT_FALSE(loggedContaining("failed to load UI from '/ui/styles.qvui'"));
    EXPECT_TRUE(g_ui.getStyle("Only"));
    EXPECT_EQ(g_ui.getQvUIVarSafe("gap"), "3");

    writeFile("/ui/window.qvui", "Only\n  id: shown\n");
    const UIWidgetPtr shown = g_ui.displayUI("/ui/window.qvui");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->getParent(), root);
    EXPECT_FALSE(g_ui.loadUI("/ui/absent.qvui", root));
    EXPECT_TRUE(loggedContaining("failed to load UI from '/ui/absent.qvui': "));

    // From a string, "$var-" names a widget style, and errors name the string.
    EXPECT_FALSE(g_ui.loadUIFromString("$var-x: 1\n", root));
    EXPECT_TRUE(loggedContaining("failed to load UI from string: '$var-x' is not a defined style"));
}

} // namespace
