/*
 * Checks how styles reach a widget: the base style first, then the "$" sections whose states hold,
 * and the base values put back when a section no longer does. Styles are written as QvML text,
 * parsed by node() and applied to a widget that records the name of each application. A state
 * change normally rebuilds the state style at once; one made by the keys of a running application
 * waits for the dispatcher, so those tests call settle(). Failed applications are read from the
 * log.
 */
#include "UIStyleFixture.h"

#include "framework/window/InputEvent.h"

namespace {

/// Writes down the name of every style application that reaches its keys.
class StyledWidget : public UIWidget
{
public:
    std::vector<std::string> applied;

protected:
    void onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode) override
    {
        // The name is noted before the base class applies the keys, so an application that fails
        // on a key is still counted.
        applied.push_back(styleName);
        UIWidget::onStyleApply(styleName, styleNode);
    }
};

class UIWidgetStyleTest : public UIStyleTest
{
protected:
    void SetUp() override
    {
        UIStyleTest::SetUp();
        // Lua has to know the class and its base so that a test can push a StyledWidget and set a
        // handler on it.
        g_lua.registerClass<StyledWidget, UIWidget>();
    }

    std::shared_ptr<StyledWidget> styled(const std::string& qvml)
    {
        auto widget = std::make_shared<StyledWidget>();
        // The widget joins the root before it is styled, so its states already reflect its place
        // in the tree when the sections are tested.
        root->addChild(widget);
        widget->setStyleFromNode(node(qvml));
        return widget;
    }

    // Sending a real input event lets the interface find the hovered widget from the position,
    // instead of a test setting the hover state by hand.
    void moveMouse(const Point& pos)
    {
        InputEvent event;
        event.reset(Fw::MouseMoveInputEvent);
        event.mousePos = pos;
        g_ui.inputEvent(event);
    }
};

TEST_F(UIWidgetStyleTest, AStateSectionHoldsWhileItsStatesDoAndGivesBackTheBaseValuesItChanged)
{
    // The root must cover both mouse positions. The button spans 10 to 59 by 10 to 29, so 20,20 is
    // on it and 150,150 is off it but still inside the root.
    g_ui.resize(Size(200, 200));
    const auto widget = styled("Button\n"
                               "  rect: 10 10 50 20\n"
                               "  color: red\n"
                               "  $hover:\n"
                               "    color: blue\n"
                               "    background-color: green\n");
    // The mask collects the states that the sections name, so a change of any other state needs no
    // rebuild.
    EXPECT_EQ(widget->getStateStyleMask(), uint32_t(Fw::HoverState));
    EXPECT_EQ(widget->getColor(), Color::red);

    moveMouse({20, 20});
    EXPECT_TRUE(widget->isHovered());
    EXPECT_EQ(widget->getColor(), Color::blue);
    EXPECT_EQ(widget->getBackgroundColor(), Color::green);

    // The base style has a colour to go back to, but no background colour.
    moveMouse({150, 150});
    EXPECT_EQ(widget->getColor(), Color::red);
    EXPECT_EQ(widget->getBackgroundColor(), Color::green);
}

TEST_F(UIWidgetStyleTest, ASectionHoldsWhenEveryWordDoesAndUnknownWordsNeverHold)
{
    // The words of a header are joined by "and", and "!" negates one word. Extra spaces after the
    // "$" make no difference.
    const auto widget = styled("Box\n"
                               "  color: white\n"
                               "  $!disabled checked:\n"
                               "    color: red\n"
                               "  $  on:\n"
                               "    opacity: 0.5\n");
    widget->setChecked(true);
    EXPECT_EQ(widget->getColor(), Color::red);
    // One failing word, here !disabled, is enough to drop the section although checked still
    // holds, and the colour returns to white.
    widget->disable();
    EXPECT_EQ(widget->getColor(), Color::white);
    widget->enable();
    EXPECT_EQ(widget->getColor(), Color::red);

    widget->setOn(true);
    EXPECT_FLOAT_EQ(widget->getOpacity(), 0.5f);

    // An unknown word does not hold, so its section stays unused, while its negation holds and
    // gives blue. The mask then has every bit set, as no single state can stand for the word.
    const auto odd = styled("Odd\n"
                            "  $nonsense:\n"
                            "    color: red\n"
                            "  $!nonsense:\n"
                            "    color: blue\n");
    EXPECT_EQ(odd->getColor(), Color::blue);
    EXPECT_EQ(odd->getStateStyleMask(), ~uint32_t(0));
    // Every state change now rebuilds the state style, even one that no section names.
    const size_t before = odd->applied.size();
    odd->setOn(true);
    EXPECT_EQ(odd->applied.size(), before + 1);
}

TEST_F(UIWidgetStyleTest, StyleApplicationsAreReportedOnceEachWithTheirNames)
{
    auto widget = std::make_shared<StyledWidget>();
    root->addChild(widget);
    g_lua.pushObject(widget);
    g_lua.setGlobal("widget");
    // The script handler keeps its own list, to show that Lua hears of the same applications as
    // the C++ override, in the same order.
    runLua("applied = {} "
           "widget.onStyleApply = function(self, name) applied[#applied + 1] = name end");

    widget->setStyleFromNode(node("Label\n"
                                  "  color: red\n"
                                  "  $on:\n"
                                  "    color: blue\n"));
    widget->setOn(true);
    widget->setOn(false);
    // The base style; then the section; then only the restored colour, in a node of no name.
    EXPECT_EQ(widget->applied, (std::vector<std::string>{"Label", "$on", ""}));
    runLua("assert(#applied == 3 and applied[1] == 'Label' and applied[2] == '$on' and applied[3] == '')");

    // With no base value to restore, a rebuild has nothing to apply and reports nothing.
    const auto loose = styled("Loose\n"
                              "  $on:\n"
                              "    color: blue\n");
    loose->setOn(true);
    loose->setOn(false);
    EXPECT_EQ(loose->applied, (std::vector<std::string>{"Loose", "$on"}));
    EXPECT_EQ(loose->getColor(), Color::blue);
}

TEST_F(UIWidgetStyleTest, AStateChangeMadeByTheKeysOfAnApplicationIsFollowedAfterIt)
{
    const auto widget = styled("Toggle\n"
                               "  color: white\n"
                               "  $checked:\n"
                               "    color: red\n");
    // The Flip node sets checked while its keys are being applied. Starting the $checked section
    // right there would nest one application in another, so it is put off.
    widget->applyStyle(node("Flip\n  checked: true\n"));
    // The application checked the widget: the section follows once the dispatcher runs.
    EXPECT_EQ(widget->getColor(), Color::white);
    settle();
    EXPECT_EQ(widget->getColor(), Color::red);
    EXPECT_EQ(widget->applied, (std::vector<std::string>{"Toggle", "Flip", "$checked"}));
}

TEST_F(UIWidgetStyleTest, ExpressionKeysAreEvaluatedOnceIntoPlainKeys)
{
    const QvMLNodePtr style = node("Label\n"
                                   "  color: red\n"
                                   "  !text: 1 + 2\n");
    const auto widget = styled("Plain\n  color: white\n");
    widget->applyStyle(style);
    EXPECT_EQ(widget->getText(), "3");
    // The result replaces the expression in the node itself: "!text" is gone and "text" holds "3".
    // A second use of the node would find a plain key.
    EXPECT_EQ(style->get("text")->value(), "3");
    EXPECT_FALSE(style->get("!text"));

    // A syntax error stops the application before any key: the widget keeps what it had.
    widget->applyStyle(node("Broken\n"
                            "  color: blue\n"
                            "  !text: 1 +\n"));
    // The colour is still red from the earlier style, although the blue key stands before the
    // faulty one; expressions are evaluated ahead of any key.
    EXPECT_EQ(widget->getColor(), Color::red);
    EXPECT_TRUE(loggedContaining("failed to apply style to widget '" + widget->getId() + "': LUA ERROR"));
    EXPECT_TRUE(loggedContaining("[!text]"));
}

TEST_F(UIWidgetStyleTest, SetStyleTakesACopyOfARegisteredStyleAndRefusesUnknownNames)
{
    ASSERT_TRUE(g_ui.importStyleFromString("Red < UIWidget\n"
                                           "  color: red\n"));
    const auto widget = styled("Plain\n  color: white\n");
    widget->setStyle("Red");
    EXPECT_EQ(widget->getStyleName(), "Red");
    EXPECT_EQ(widget->getColor(), Color::red);
    // The widget holds a node of its own, so evaluating or merging into it does not change the
    // registered style for others.
    EXPECT_NE(widget->getStyle(), g_ui.getStyle("Red"));

    widget->setStyle("Missing");
    EXPECT_EQ(countLogged("unable to retrieve style 'Missing': not a defined style"), 1u);
    // The unknown name is logged and the widget keeps its earlier style and name.
    EXPECT_EQ(widget->getStyleName(), "Red");
}

TEST_F(UIWidgetStyleTest, AMergedNodeKeepsTheNameAndJoinsLaterStateRebuilds)
{
    const auto widget = styled("Panel\n  color: white\n");
    widget->mergeStyle(node("Extra\n"
                            "  background-color: red\n"
                            "  $on:\n"
                            "    color: blue\n"));
    EXPECT_EQ(widget->getStyleName(), "Panel");
    EXPECT_EQ(widget->getBackgroundColor(), Color::red);
    // The section came with the merged node and was not in force at the merge. It takes effect
    // now, which shows that the merge went into the stored style and did not merely apply the keys
    // once.
    widget->setOn(true);
    EXPECT_EQ(widget->getColor(), Color::blue);

    // A widget without a style adopts the merged node.
    const auto bare = std::make_shared<StyledWidget>();
    bare->mergeStyle(node("Loose\n  color: green\n"));
    EXPECT_EQ(bare->getStyleName(), "Loose");
    EXPECT_EQ(bare->getColor(), Color::green);
}

TEST_F(UIWidgetStyleTest, AFailedFirstApplicationLeavesTheFirstFocusToTheNextOne)
{
    const auto parent = std::make_shared<UIWidget>();
    root->addChild(parent);
    const auto widget = std::make_shared<StyledWidget>();
    parent->addChild(widget);

    // The cast of "wide" to a number fails and ends the application, which is caught and logged.
    // The widget is not focused, and its first application still counts as outstanding.
    widget->applyStyle(node("Bad\n  width: wide\n"));
    EXPECT_FALSE(widget->isFocused());
    EXPECT_TRUE(loggedContaining("failed to cast node value 'wide' to type 'int'"));

    widget->applyStyle(node("Good\n  width: 10\n"));
    // The next application succeeds and is treated as the first, so the automatic focus happens
    // here.
    EXPECT_TRUE(widget->isFocused());
}

} // namespace
