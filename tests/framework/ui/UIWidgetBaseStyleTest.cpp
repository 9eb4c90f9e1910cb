/*
 * Feeds small blocks of style text to a fresh UIWidget and checks the state its getters report
 * afterwards. The table-driven tests hand their rows to run, which styles one new widget per row
 * through styled, compares the log lines added by that row with the expected error, and then calls
 * the row's check. Tests that need several applications to one widget, or Lua, call
 * setStyleFromNode and applyStyle themselves. The order of the keys within a block matters: they
 * take effect one after another, and a value that cannot be read stops those that follow.
 */
#include "UIStyleFixture.h"

#include "framework/markup/QvUIVariables.h"
#include "framework/ui/UIGridLayout.h"
#include "framework/ui/UIStyleKeys.h"
#include "framework/ui/UIVerticalLayout.h"

#include <algorithm>
#include <functional>

namespace {

using Check = std::function<void(UIWidget&)>;

/// A style fixture: its lines (each indented two spaces), what the widget then holds, and the error
/// the application logs when it fails.
struct KeyCase
{
    std::string name;
    std::string keys;
    // May be null for a row that only expects an error; run then skips the call.
    Check check;
    // Empty means the style must apply. Otherwise it is a fragment to be found anywhere in a
    // single log line, so a row can leave out the parts of the message that vary.
    std::string error = {};
};

class UIWidgetBaseStyleTest : public UIStyleTest
{
protected:
    /// A fresh widget in the root (an anchor-laid parent), styled by the keys.
    UIWidgetPtr styled(const std::string& keys, const UIWidgetPtr& parent)
    {
        // The widget joins its parent before it is styled, because anchor keys are resolved
        // against the parent while the style is being applied. Styled first, the anchor rows would
        // fail for want of a parent.
        const auto widget = std::make_shared<UIWidget>();
        if (parent)
            parent->addChild(widget);
        // The keys arrive indented by two spaces, so under the unindented "Fixture" line they
        // become that node's children. A row with unindented keys would not describe a style of
        // this widget.
        widget->setStyleFromNode(node("Fixture\n" + keys));
        return widget;
    }

    void run(const std::vector<KeyCase>& cases, const UIWidgetPtr& parent = nullptr)
    {
        for (const KeyCase& c : cases) {
            SCOPED_TRACE(c.name);
            // The log keeps growing from row to row. Remembering its length here lets the search
            // below start at the first line this row adds, so an error logged by an earlier row
            // can neither satisfy nor fail this one.
            const size_t mark = logged().size();
            const UIWidgetPtr widget = styled(c.keys, parent ? parent : root);
            const std::vector<std::string> lines = logged();
            const auto logs = [&](const std::string& text) {
                return std::any_of(lines.begin() + long(mark), lines.end(),
                                   [&text](const std::string& line) { return line.find(text) != std::string::npos; });
            };
            // A row without an expected error only rules out the "failed to apply style" line.
            // Other messages are tolerated, so a row may log something else and still pass.
            if (c.error.empty())
                EXPECT_FALSE(logs("failed to apply style"));
            else
                EXPECT_TRUE(logs(c.error)) << c.error;
            if (c.check)
                c.check(*widget);
        }
    }
};

TEST_F(UIWidgetBaseStyleTest, GeometryKeysMoveAndSizeOneByOneInNodeOrder)
{
    // Rect's right and bottom are inclusive, which explains the first row: x 10 and width 50 end
    // at 10 + 50 - 1 = 59, while a height still at 0 puts the bottom at 0 - 1 = -1.
    run({
        {"x then width", "  x: 10\n  width: 50\n",
         [](UIWidget& w) { EXPECT_EQ(w.getRect(), Rect(Point(10, 0), Point(59, -1))); }},
        {"width then x", "  width: 30\n  height: 5\n  x: 7\n",
         [](UIWidget& w) { EXPECT_EQ(w.getRect(), Rect(7, 0, 30, 5)); }},
        {"pos and size", "  pos: 5 6\n  size: 20 10\n",
         [](UIWidget& w) { EXPECT_EQ(w.getRect(), Rect(5, 6, 20, 10)); }},
        {"rect", "  rect: 1 2 3 4\n", [](UIWidget& w) { EXPECT_EQ(w.getRect(), Rect(1, 2, 3, 4)); }},
        {"keys match case", "  Width: 10\n", [](UIWidget& w) { EXPECT_EQ(w.getWidth(), 0); }},
        {"an alias tag", "  " + styleAliasOf("height") + ": 12\n", [](UIWidget& w) { EXPECT_EQ(w.getHeight(), 12); }},
        {"far coordinates stay in range", "  x: 2147483647\n  width: 2147483647\n",
         [](UIWidget& w) {
             // The left edge is held at the limit first. Adding the width would pass both the
             // limit and the range of int, so the right edge has to stop at the same coordinate
             // instead of wrapping round to a negative one.
             EXPECT_EQ(w.getX(), kMaxUiCoordinate);
             EXPECT_EQ(w.getRect().right(), kMaxUiCoordinate);
         }},
        {"a bad value stops the rest", "  width: 10\n  height: tall\n  x: 3\n",
         [](UIWidget& w) {
             // The width came before the bad height and is kept: a failed application is not
             // rolled back. The x key came after it and is never reached, so x is still 0.
             EXPECT_EQ(w.getWidth(), 10);
             EXPECT_EQ(w.getX(), 0);
         },
         "failed to cast node value 'tall' to type 'int'"},
    });
}

TEST_F(UIWidgetBaseStyleTest, ColourOpacityAndFlagKeysStoreTheirValues)
{
    run({
        {"colours", "  color: red\n  background: #00ff00\n  icon-color: #0000ff80\n",
         [](UIWidget& w) {
             // The last pair of digits in an eight-digit colour is its alpha: 80 in hexadecimal is
             // 128.
             EXPECT_EQ(w.getColor(), Color::red);
             EXPECT_EQ(w.getBackgroundColor(), Color::green);
             EXPECT_EQ(w.getIconColor(), Color(0, 0, 255, 128));
         }},
        {"opacity above one", "  opacity: 1.5\n", [](UIWidget& w) { EXPECT_EQ(w.getOpacity(), 1.0f); }},
        {"opacity below zero", "  opacity: -0.25\n", [](UIWidget& w) { EXPECT_EQ(w.getOpacity(), 0.0f); }},
        {"opacity without a leading digit", "  opacity: .5\n", nullptr,
         "failed to cast node value '.5' to type 'float'"},
        {"opacity without a trailing digit", "  opacity: 5.\n", nullptr, "failed to cast node value '5.'"},
        {"rotation", "  rotation: 90.5\n", [](UIWidget& w) { EXPECT_EQ(w.getRotation(), 90.5f); }},
        {"flags",
         "  enabled: false\n  visible: false\n  checked: true\n  draggable: true\n  on: true\n  focusable: false\n"
         "  auto-focus: First\n  phantom: true\n  fixed-size: true\n  clipping: true\n",
         [](UIWidget& w) {
             EXPECT_FALSE(w.isExplicitlyEnabled());
             EXPECT_FALSE(w.isExplicitlyVisible());
             EXPECT_TRUE(w.isChecked());
             EXPECT_TRUE(w.isDraggable());
             EXPECT_TRUE(w.isOn());
             EXPECT_FALSE(w.isFocusable());
             EXPECT_EQ(w.getAutoFocusPolicy(), Fw::AutoFocusFirst);
             EXPECT_TRUE(w.isPhantom());
             EXPECT_TRUE(w.isFixedSize());
             EXPECT_TRUE(w.isClipping());
         }},
        {"a bool is true or false only", "  phantom: yes\n", nullptr, "failed to cast node value 'yes' to type 'bool'"},
    });
}

TEST_F(UIWidgetBaseStyleTest, BackgroundAndIconRectsFollowTheirKeysInOrder)
{
    // Each key edits the rect left by the key before it. With only an x offset, the rect starts at
    // 5 but its right and bottom stay at -1, so it remains invalid; a size given afterwards fills
    // it in to 10 x 10 at (5, 5).
    run({
        {"an offset keeps the rect invalid", "  background-offset-x: 5\n",
         [](UIWidget& w) { EXPECT_EQ(w.getBackgroundRect(), Rect(Point(5, 0), Point(-1, -1))); }},
        {"a size after the offset makes it explicit", "  background-offset: 5 5\n  background-size: 10 10\n",
         [](UIWidget& w) { EXPECT_EQ(w.getBackgroundRect(), Rect(5, 5, 10, 10)); }},
        {"icon placement", "  icon-rect: 1 2 16 16\n  icon-width: 8\n  icon-offset: 3 4\n  icon-align: BottomRight\n",
         [](UIWidget& w) {
             // icon-width replaces only the width of the rect set just before, turning 16 x 16
             // into 8 x 16. The offset is stored apart and leaves the rect's position at (1, 2).
             EXPECT_EQ(w.getIconRect(), Rect(1, 2, 8, 16));
             EXPECT_EQ(w.getIconDrawOffset(), Point(3, 4));
             EXPECT_EQ(w.getIconOffset(), Point(1, 2)); // the getter reads the rect, not the offset
             EXPECT_EQ(w.getIconAlign(), Fw::AlignBottomRight);
         }},
        {"a missing icon file sets no icon", "  icon: missing\n", [](UIWidget& w) { EXPECT_FALSE(w.hasIcon()); }},
    });
}

TEST_F(UIWidgetBaseStyleTest, BorderMarginAndPaddingShorthandsSetTheirSides)
{
    // Must be set before run, since the rows look the variable up while their style is applied.
    // The style text refers to it as $var-gap.
    g_qvUIVars.setQvUIVar("gap", "7");
    // Builds a check for the four margins in the order of the shorthand: top, right, bottom, left.
    // The inner lambda copies the numbers because it is called long after this function has
    // returned.
    const auto sides = [](int top, int right, int bottom, int left) {
        return [=](UIWidget& w) {
            EXPECT_EQ(w.getMarginTop(), top);
            EXPECT_EQ(w.getMarginRight(), right);
            EXPECT_EQ(w.getMarginBottom(), bottom);
            EXPECT_EQ(w.getMarginLeft(), left);
        };
    };
    // Missing margin values are taken from the opposite side: "1 2 3" gives left the right's 2,
    // and "1 2" gives bottom the top's 1 and left the right's 2. Variables are replaced part by
    // part, so "$var-gap 1" reads as "7 1".
    run({
        {"border", "  border: 2 red\n",
         [](UIWidget& w) {
             EXPECT_EQ(w.getBorderTopWidth(), 2);
             EXPECT_EQ(w.getBorderLeftWidth(), 2);
             EXPECT_EQ(w.getBorderRightColor(), Color::red);
             EXPECT_EQ(w.getBorderBottomColor(), Color::red);
         }},
        {"one side of the border", "  border-width-left: 3\n  border-color-top: blue\n",
         [](UIWidget& w) {
             // A key for one side leaves the others at their defaults, so the top keeps width 0
             // although it was given a colour, and the left keeps black although it was given a
             // width.
             EXPECT_EQ(w.getBorderLeftWidth(), 3);
             EXPECT_EQ(w.getBorderTopWidth(), 0);
             EXPECT_EQ(w.getBorderTopColor(), Color::blue);
             EXPECT_EQ(w.getBorderLeftColor(), Color::black);
         }},
        {"a border of one part", "  border: 1\n", nullptr, "border param must have its width followed by its color"},
        {"a border of a bad width", "  border: x red\n", nullptr, "failed to cast value of type '"},
        {"four margins", "  margin: 1 2 3 4\n", sides(1, 2, 3, 4)},
        {"three margins", "  margin: 1 2 3\n", sides(1, 2, 3, 2)},
        {"two margins", "  margin: 1 2\n", sides(1, 2, 1, 2)},
        {"one margin", "  margin: 6\n", sides(6, 6, 6, 6)},
        {"five margins change nothing", "  margin: 1 2 3 4 5\n", sides(0, 0, 0, 0)},
        {"a variable margin", "  margin: $var-gap 1\n", sides(7, 1, 7, 1)},
        {"an unknown variable", "  margin: $var-none\n", sides(0, 0, 0, 0), "failed to cast value of type '"},
        {"a variable value", "  margin-top: $var-gap\n", sides(7, 0, 0, 0)},
        {"paddings", "  padding: 4 5\n  padding-left: 1\n",
         [](UIWidget& w) {
             // The shorthand first sets top and bottom to 4 and right and left to 5. The later
             // padding-left then overrides the left alone; in the opposite order the 1 would be
             // lost.
             EXPECT_EQ(w.getPaddingTop(), 4);
             EXPECT_EQ(w.getPaddingRight(), 5);
             EXPECT_EQ(w.getPaddingBottom(), 4);
             EXPECT_EQ(w.getPaddingLeft(), 1);
         }},
    });
}

TEST_F(UIWidgetBaseStyleTest, LayoutKeysMakeAFreshLayoutAndConfigureIt)
{
    const auto widget = std::make_shared<UIWidget>();
    root->addChild(widget);
    widget->setStyleFromNode(node("Panel\n"
                                  "  layout:\n"
                                  "    type: grid\n"
                                  "    cell-size: 20 30\n"
                                  "    num-columns: 3\n"));
    const auto grid = std::dynamic_pointer_cast<UIGridLayout>(widget->getLayout());
    // Has to be an ASSERT: the lines below dereference the pointer, which is null if the layout is
    // of another type.
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->getCellSize(), Size(20, 30));
    EXPECT_EQ(grid->getNumColumns(), 3);

    // The same type again is a new object; a block without a type configures the current one.
    widget->applyStyle(node("Again\n  layout: grid\n"));
    // The first grid is still held by the local pointer, so its address cannot be reused and a
    // different pointer does prove a new object.
    EXPECT_NE(widget->getLayout(), grid);
    widget->applyStyle(node("More\n  layout:\n    cell-spacing: 4\n"));
    // The unchecked cast relies on the "Again" style above having left a grid in place and on this
    // block, which names no type, keeping it.
    EXPECT_EQ(std::static_pointer_cast<UIGridLayout>(widget->getLayout())->getCellSpacing(), 4);

    widget->applyStyle(node("Vertical\n  layout: verticalBox\n"));
    EXPECT_TRUE(widget->getLayout()->isUIVerticalLayout());
    // Layout names match case, so "Grid" is unknown. The failure must leave the previous layout in
    // place rather than remove it, hence the second check for the vertical one.
    widget->applyStyle(node("Wrong\n  layout: Grid\n"));
    EXPECT_TRUE(loggedContaining("cannot determine layout type"));
    EXPECT_TRUE(widget->getLayout()->isUIVerticalLayout());
}

TEST_F(UIWidgetBaseStyleTest, TooltipAndLuaKeysBecomeLuaFields)
{
    const auto widget = std::make_shared<UIWidget>();
    root->addChild(widget);
    // Publishes the widget as a Lua global, so that the scripts below read the same object that
    // C++ styles.
    g_lua.pushObject(widget);
    g_lua.setGlobal("widget");
    widget->setStyleFromNode(node("Button\n"
                                  "  tooltip: Press me\n"
                                  "  tooltip-text-align: left\n"
                                  "  tooltip-text-offset: 3 4\n"
                                  "  @onClick: self.clicks = (self.clicks or 0) + 1\n"
                                  "  &answer: 6 * 7\n"));
    // A plain key's value arrives as text, an "&" value is evaluated as a Lua expression (6 * 7
    // gives 42), and an "@" value becomes a function whose self is the widget. One call takes
    // clicks from nil, read as 0, to 1.
    runLua("assert(widget.tooltip == 'Press me', widget.tooltip)\n"
           "assert(widget.tooltipTextAlign == 33)\n"
           "assert(widget.tooltipTextOffset.x == 3 and widget.tooltipTextOffset.y == 4)\n"
           "assert(widget.answer == 42)\n"
           "widget:onClick()\n"
           "assert(widget.clicks == 1)\n");

    // "@" keys count only at the first application, "&" keys at every one.
    widget->applyStyle(node("Later\n  @onClick: self.clicks = 100\n  &answer: 1\n  tooltip-text-offset: 3\n"));
    runLua("widget:onClick() assert(widget.clicks == 2) assert(widget.answer == 1)");
    EXPECT_TRUE(loggedContaining("/test.qvui:4: invalid tooltip-text-offset '3'"));
}

TEST_F(UIWidgetBaseStyleTest, AnchorKeysNeedAnAnchorLaidParentAndWellFormedEdges)
{
    const auto parent = std::make_shared<UIWidget>();
    root->addChild(parent);
    parent->setRect(Rect(0, 0, 100, 50));
    const auto sibling = std::make_shared<UIWidget>();
    sibling->setId("sibling");
    parent->addChild(sibling);
    sibling->setRect(Rect(0, 0, 30, 10));
    run(
        {
            {"edges", "  size: 10 10\n  anchors.top: sibling.bottom\n  anchors.right: parent.right\n",
             [](UIWidget& w) {
                 // Runs the layout at once, so the rect is computed before it is read. The
                 // sibling's bottom is 0 + 10 - 1 = 9, which becomes the top; the parent's right
                 // is 99, so a width of 10 starts at 90.
                 w.getParent()->getLayout()->update();
                 EXPECT_EQ(w.getRect(), Rect(90, 9, 10, 10));
             }},
            {"fill", "  anchors.fill: parent\n",
             [](UIWidget& w) {
                 w.getParent()->getLayout()->update();
                 EXPECT_EQ(w.getRect(), Rect(0, 0, 100, 50));
             }},
            {"no target edge", "  anchors.top: parent\n", nullptr, "invalid anchor description"},
            {"a bad edge", "  anchors.middle: parent.top\n", nullptr, "invalid anchor edge"},
            {"a bad target edge", "  anchors.top: parent.middle\n", nullptr, "invalid anchor target edge"},
        },
        parent);

    // Replacing the layout on the same parent isolates the cause of the next error: the anchor
    // text is well formed, and only the kind of layout is wrong.
    parent->setLayout(std::make_shared<UIVerticalLayout>(parent));
    run({{"not an anchor layout", "  anchors.top: parent.top\n", nullptr,
          "cannot create anchor, the parent widget doesn't use anchor layout!"}},
        parent);

    // Without a parent the first application fails; a later one skips the anchor keys.
    const auto orphan = std::make_shared<UIWidget>();
    orphan->applyStyle(node("Orphan\n  width: 5\n  anchors.top: parent.top\n  height: 6\n"));
    EXPECT_TRUE(loggedContaining("cannot create anchor, there is no parent widget!"));
    // With no anchor key this application succeeds without a parent, so the one after it is a
    // later application whether or not the failed one counted as the first.
    orphan->applyStyle(node("Orphan\n  width: 5\n  height: 6\n"));
    orphan->applyStyle(node("Orphan\n  anchors.top: parent.top\n  height: 8\n"));
    // The height follows the anchor key, so reaching 8 shows that the key was skipped and did not
    // end the application.
    EXPECT_EQ(orphan->getHeight(), 8);
}

} // namespace
