// Editing a text edit: key sequences and their text, cursor and selection; the insertion filters and the
// number clamp; the clipboard, which a hidden text never reaches; mouse selection; and positions that
// stay inside the text whatever the order of edits.

#include "UITextEditFixture.h"

#include "framework/markup/QvMLDocument.h"
#include "framework/window/Mouse.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {
// The one window behind both names below: code that goes through g_window writes its clipboard and
// cursor into this object, where the tests read them back. It outlives the single tests, so a test
// that counts clipboard writes resets the counter first.
StateOnlyWindow s_window;
} // namespace

// Stands outside the unnamed namespace so that it has external linkage and code in other
// translation units can link to it.
PlatformWindow& g_window = s_window;

// Hands out the same object as g_window but under its own type, so that tests can set and read
// clipboard, clipboardWrites and cursor directly.
StateOnlyWindow& testWindow()
{
    return s_window;
}

namespace {

constexpr int kCtrl = Fw::KeyboardCtrlModifier;
constexpr int kShift = Fw::KeyboardShiftModifier;
constexpr int kAlt = Fw::KeyboardAltModifier;

/// One input: typed text, or a key with its modifiers.
struct Step
{
    // Also decides what kind of step this is: a non-empty text goes to onKeyText, an empty one
    // sends key and modifiers to onKeyPress. Typing an empty text can therefore not be written as
    // a step.
    std::string text;
    uint8_t key = 0;
    int modifiers = 0;
};
Step typed(std::string text)
{
    return {std::move(text)};
}
Step key(uint8_t code, int modifiers = 0)
{
    return {{}, code, modifiers};
}

// A row names only the options it is about. The test applies the others too, with the defaults
// given here.
struct Options
{
    bool multiline = false;
    bool shiftNavigation = false;
    bool numberOnly = false;
    // Both limits stay 0 unless a row sets them, so a number-only edit with default limits turns a
    // typed 5 into 0.
    int64_t minNumber = 0, maxNumber = 0;
    // 0 means no limit.
    uint32_t maxLength = 0;
    std::string validCharacters;
    int cursor = -1; ///< -1: where setText leaves it, at the end
};

struct KeyCase
{
    // Describes the rule the row pins down; the name of the generated test is the row's index
    // instead.
    const char* what;
    std::string text;
    Options options;
    std::vector<Step> steps;
    std::string expectedText;
    int expectedCursor;
    // The start is inclusive and the end exclusive. Without a selection both are 0 wherever the
    // cursor is: the first row ends with the cursor at 3 and expects 0 and 0.
    int selectionStart, selectionEnd;
    // What the last step returned. Results of earlier steps are not compared, so a row about a
    // refused key has to end with that key, as the one pressing Home twice does.
    bool lastHandled;
};

// Each row starts from a new edit. The limits apply after every typed step: 1, 5, 0 with a maximum
// of 100 gives 1, 15, then 150 cut to 100. A 1 typed before "-10" makes "1-10", which is no
// number, so the text empties. The last row fills the clipboard it pastes from: two Shift+Right
// select "ab", the cut leaves "cd", End goes to 2, and the paste gives "cdab" with the cursor at
// 4.
const std::vector<KeyCase> kKeyCases = {
    {"typing in the middle keeps the cursor after the bytes",
     "abc",
     {.cursor = 1},
     {typed("x"), typed("y")},
     "axybc",
     3,
     0,
     0,
     true},
    {"one line: LF a space, CR dropped, TAB four spaces", "", {}, {typed("a\nb\r\tc")}, "a b    c", 8, 0, 0, true},
    {"multi-line keeps LF", "", {.multiline = true}, {typed("a\nb")}, "a\nb", 3, 0, 0, true},
    {"max length cuts an insertion to the room left", "abcd", {.maxLength = 5}, {typed("xyz")}, "abcdx", 5, 0, 0, true},
    {"max length reached inserts nothing", "abcde", {.maxLength = 5}, {typed("x")}, "abcde", 5, 0, 0, true},
    {"a refused byte refuses the whole insertion",
     "",
     {.validCharacters = "0123456789"},
     {typed("12a")},
     "",
     0,
     0,
     0,
     true},
    {"valid characters pass", "", {.validCharacters = "0123456789"}, {typed("12")}, "12", 2, 0, 0, true},
    {"number: default limits clamp to 0", "", {.numberOnly = true}, {typed("5")}, "0", 1, 0, 0, true},
    {"number: a lone minus stays", "", {.numberOnly = true}, {typed("-")}, "-", 1, 0, 0, true},
    {"number: clamped to the maximum, cursor at the end",
     "",
     {.numberOnly = true, .minNumber = -10, .maxNumber = 100},
     {typed("1"), typed("5"), typed("0")},
     "100",
     3,
     0,
     0,
     true},
    {"number: clamped to the minimum",
     "",
     {.numberOnly = true, .minNumber = 10, .maxNumber = 100},
     {typed("5")},
     "10",
     2,
     0,
     0,
     true},
    {"number: a minus after digits is refused",
     "",
     {.numberOnly = true, .maxNumber = 100},
     {typed("1"), typed("-")},
     "1",
     1,
     0,
     0,
     true},
    {"number: digits typed before a minus leave no number",
     "-10",
     {.numberOnly = true, .minNumber = -20, .cursor = 0},
     {typed("1")},
     "",
     0,
     0,
     0,
     true},
    {"number: letters are refused",
     "",
     {.numberOnly = true, .maxNumber = 100},
     {typed("7"), typed("a")},
     "7",
     1,
     0,
     0,
     true},
    {"number: beyond 64 bits empties the text",
     "",
     {.numberOnly = true, .maxNumber = INT64_MAX},
     {typed("99999999999999999999")},
     "",
     0,
     0,
     0,
     true},
    {"Delete at the end removes the byte before", "abc", {}, {key(Fw::KeyDelete)}, "ab", 2, 0, 0, true},
    {"Delete in the middle removes the byte after", "abc", {.cursor = 1}, {key(Fw::KeyDelete)}, "ac", 1, 0, 0, true},
    {"Backspace at 0 changes nothing but is handled",
     "abc",
     {.cursor = 0},
     {key(Fw::KeyBackspace)},
     "abc",
     0,
     0,
     0,
     true},
    {"Backspace on an empty text is not handled", "", {}, {key(Fw::KeyBackspace)}, "", 0, 0, 0, false},
    {"Shift+Right twice selects",
     "abcd",
     {.cursor = 1},
     {key(Fw::KeyRight, kShift), key(Fw::KeyRight, kShift)},
     "abcd",
     3,
     1,
     3,
     true},
    {"a plain Right clears the selection",
     "abcd",
     {.cursor = 1},
     {key(Fw::KeyRight, kShift), key(Fw::KeyRight, kShift), key(Fw::KeyRight)},
     "abcd",
     4,
     0,
     0,
     true},
    {"Shift+Left back over the anchor selects the other side",
     "abcd",
     {.cursor = 2},
     {key(Fw::KeyRight, kShift), key(Fw::KeyLeft, kShift), key(Fw::KeyLeft, kShift)},
     "abcd",
     1,
     1,
     2,
     true},
    {"Backspace deletes the selection",
     "abcd",
     {.cursor = 1},
     {key(Fw::KeyRight, kShift), key(Fw::KeyRight, kShift), key(Fw::KeyBackspace)},
     "ad",
     1,
     0,
     0,
     true},
    {"typing replaces the selection", "abcd", {}, {key(Fw::KeyA, kCtrl), typed("z")}, "z", 1, 0, 0, true},
    {"Ctrl+A selects everything", "abcd", {.cursor = 2}, {key(Fw::KeyA, kCtrl)}, "abcd", 2, 0, 4, true},
    {"Ctrl+A on an empty text is not handled", "", {}, {key(Fw::KeyA, kCtrl)}, "", 0, 0, 0, false},
    {"Shift+Home selects to the start", "abcd", {.cursor = 3}, {key(Fw::KeyHome, kShift)}, "abcd", 0, 0, 3, true},
    {"Shift+End selects to the end", "abcd", {.cursor = 1}, {key(Fw::KeyEnd, kShift)}, "abcd", 4, 1, 4, true},
    {"Home and End, and not at the place already",
     "abcd",
     {.cursor = 2},
     {key(Fw::KeyHome), key(Fw::KeyHome)},
     "abcd",
     0,
     0,
     0,
     false},
    {"End", "abcd", {.cursor = 2}, {key(Fw::KeyEnd)}, "abcd", 4, 0, 0, true},
    {"Left stops at the start", "ab", {.cursor = 0}, {key(Fw::KeyLeft)}, "ab", 0, 0, 0, true},
    {"Right stops at the end", "ab", {}, {key(Fw::KeyRight)}, "ab", 2, 0, 0, true},
    {"Up from the second line goes to the end of the first",
     "ab\ncd",
     {.multiline = true, .cursor = 4},
     {key(Fw::KeyUp)},
     "ab\ncd",
     2,
     0,
     0,
     true},
    {"Down from 0 goes to the end of the first line",
     "ab\ncd",
     {.multiline = true, .cursor = 0},
     {key(Fw::KeyDown)},
     "ab\ncd",
     2,
     0,
     0,
     true},
    {"Down on the last line goes to the end",
     "ab\ncd",
     {.multiline = true, .cursor = 3},
     {key(Fw::KeyDown)},
     "ab\ncd",
     5,
     0,
     0,
     true},
    {"Up and Down need multi-line", "ab", {.cursor = 1}, {key(Fw::KeyUp)}, "ab", 1, 0, 0, false},
    {"Enter breaks a multi-line text",
     "ab",
     {.multiline = true, .cursor = 1},
     {key(Fw::KeyEnter)},
     "a\nb",
     2,
     0,
     0,
     true},
    {"Enter is not handled on one line", "ab", {}, {key(Fw::KeyEnter)}, "ab", 2, 0, 0, false},
    {"Enter respects the maximum length",
     "ab",
     {.multiline = true, .maxLength = 2},
     {key(Fw::KeyEnter)},
     "ab",
     2,
     0,
     0,
     true},
    {"shift navigation leaves plain Left to others",
     "ab",
     {.shiftNavigation = true},
     {key(Fw::KeyLeft)},
     "ab",
     2,
     0,
     0,
     false},
    {"shift navigation: Shift+Left moves and clears the selection",
     "abc",
     {.shiftNavigation = true},
     {key(Fw::KeyA, kCtrl), key(Fw::KeyLeft, kShift)},
     "abc",
     2,
     0,
     0,
     true},
    {"Ctrl+Shift+V is not handled", "ab", {}, {key(Fw::KeyV, kCtrl | kShift)}, "ab", 2, 0, 0, false},
    {"Alt+V is not handled", "ab", {}, {key(Fw::KeyV, kAlt)}, "ab", 2, 0, 0, false},
    {"no word-wise jumps with Ctrl+Left", "ab", {}, {key(Fw::KeyLeft, kCtrl)}, "ab", 2, 0, 0, false},
    {"Ctrl+C without a selection is not handled", "ab", {}, {key(Fw::KeyC, kCtrl)}, "ab", 2, 0, 0, false},
    {"Ctrl+X then Ctrl+V puts the cut text back at the cursor",
     "abcd",
     {.cursor = 0},
     {key(Fw::KeyRight, kShift), key(Fw::KeyRight, kShift), key(Fw::KeyX, kCtrl), key(Fw::KeyEnd),
      key(Fw::KeyV, kCtrl)},
     "cdab",
     4,
     0,
     0,
     true},
};

// Joins the edit fixture with the table, so that every row runs as a test of its own with its own
// fixture object.
class UITextEditKeysTest : public UITextEditTest, public ::testing::WithParamInterface<KeyCase>
{};

TEST_P(UITextEditKeysTest, KeySequencesLeaveTheirTextCursorAndSelection)
{
    const KeyCase& c = GetParam();
    // The text is set before the options, so a row's starting text is in place before its filters
    // and limits are switched on. This also leaves the cursor at the end for rows that name no
    // position.
    const auto edit = makeEdit(c.text);
    edit->setMultiline(c.options.multiline);
    edit->setShiftNavigation(c.options.shiftNavigation);
    edit->setNumberOnly(c.options.numberOnly);
    edit->setMinimumNumberValue(c.options.minNumber);
    edit->setMaximumNumberValue(c.options.maxNumber);
    edit->setMaxLength(c.options.maxLength);
    edit->setValidCharacters(c.options.validCharacters);
    // Placed after the options, so nothing set above can move the cursor again before the first
    // step.
    if (c.options.cursor >= 0)
        edit->setCursorPos(c.options.cursor);

    bool handled = false;
    // Each step overwrites the result of the one before, which leaves the last one for the
    // comparison with lastHandled.
    for (const Step& step : c.steps)
        handled = step.text.empty() ? edit->onKeyPress(step.key, step.modifiers, 0) : edit->onKeyText(step.text);

    EXPECT_EQ(edit->getText(), c.expectedText);
    EXPECT_EQ(edit->getCursorPos(), c.expectedCursor);
    EXPECT_EQ(edit->getSelectionStart(), c.selectionStart);
    EXPECT_EQ(edit->getSelectionEnd(), c.selectionEnd);
    EXPECT_EQ(handled, c.lastHandled);
}

// The index serves as the name because test names must be unique and may hold no spaces, which the
// descriptions do. A row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, UITextEditKeysTest, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::to_string(info.index); });

class UITextEditEditingTest : public UITextEditTest
{};

TEST_F(UITextEditEditingTest, CopyAndCutReachTheClipboardButNeverFromAHiddenText)
{
    const auto edit = makeEdit("secret");
    // The end is exclusive: 0 to 3 covers the bytes 0, 1 and 2, "sec".
    edit->setSelection(0, 3);
    EXPECT_TRUE(edit->onKeyPress(Fw::KeyC, kCtrl, 0));
    EXPECT_EQ(testWindow().clipboard[PlatformWindow::ClipboardSystem], "sec");

    testWindow().clipboard = {};
    // The copy above has already written once, so the counter restarts here to cover only what the
    // hidden text does.
    testWindow().clipboardWrites = 0;
    edit->setTextHidden(true);
    // Hiding changes what is shown and not the text itself: one asterisk for each of the six
    // bytes.
    EXPECT_EQ(edit->getDisplayedText(), "******");
    edit->selectAll();
    // The results of these two key presses are left open; the counter and the text below show
    // whether they did something.
    edit->onKeyPress(Fw::KeyC, kCtrl, 0);
    edit->onKeyPress(Fw::KeyX, kCtrl, 0);
    EXPECT_EQ(edit->copy(), "");
    EXPECT_EQ(edit->cut(), "");
    // The counter also notices a write of an empty string, which a look at the emptied clipboard
    // would miss.
    EXPECT_EQ(testWindow().clipboardWrites, 0);
    EXPECT_EQ(edit->getText(), "secret") << "a refused cut deletes nothing either";
    // Pasting into a hidden field still works.
    testWindow().clipboard[PlatformWindow::ClipboardSystem] = "!";
    // The selection of all six bytes is still there, since the refused cuts did not remove it, so
    // the paste replaces the whole text and leaves only "!".
    EXPECT_TRUE(edit->onKeyPress(Fw::KeyV, kCtrl, 0));
    EXPECT_EQ(edit->getText(), "!");

    edit->setTextHidden(false);
    edit->setText("abc");
    edit->setSelection(1, 3);
    EXPECT_EQ(edit->cut(), "bc");
    EXPECT_EQ(edit->getText(), "a");
    EXPECT_EQ(testWindow().clipboard[PlatformWindow::ClipboardSystem], "bc");
    // Without a selection cut removes the byte before the cursor and returns nothing.
    EXPECT_EQ(edit->cut(), "");
    EXPECT_EQ(edit->getText(), "");
    // A cut without a selection acts like Backspace and does not write, so the clipboard keeps
    // what the cut before it put there.
    EXPECT_EQ(testWindow().clipboard[PlatformWindow::ClipboardSystem], "bc");
}

TEST_F(UITextEditEditingTest, ReadOnlyAndUnselectableEditsRefuseTheirKeys)
{
    const auto edit = makeEdit("abc");
    edit->setEditable(false);
    // Each refused key must return false, not just leave the text alone, so that the caller can
    // tell the edit did not use it.
    EXPECT_FALSE(edit->onKeyText("x"));
    EXPECT_FALSE(edit->onKeyPress(Fw::KeyBackspace, 0, 0));
    EXPECT_FALSE(edit->onKeyPress(Fw::KeyV, kCtrl, 0));
    EXPECT_TRUE(edit->onKeyPress(Fw::KeyA, kCtrl, 0)) << "still selectable";
    EXPECT_TRUE(edit->onKeyPress(Fw::KeyC, kCtrl, 0));
    EXPECT_FALSE(edit->onKeyPress(Fw::KeyX, kCtrl, 0));
    EXPECT_EQ(edit->getText(), "abc");

    edit->setSelectable(false);
    // The Ctrl+A above left a selection. Dropping it here means that hasSelection below can only
    // be true if the next Ctrl+A made a new one.
    edit->clearSelection();
    EXPECT_FALSE(edit->onKeyPress(Fw::KeyA, kCtrl, 0));
    EXPECT_FALSE(edit->hasSelection());
}

TEST_F(UITextEditEditingTest, ScriptTextMovesTheCursorToTheEndAndEditsRaiseTextChange)
{
    // Records each text change. The type is passed to makeEdit so that the override already exists
    // when the first text is set, which is why the list starts with ">hello".
    struct Recording : UITextEdit
    {
        void onTextChange(const std::string& text, const std::string& old) override
        {
            // Old text first, then the new one, so a change with a wrong previous text shows up as
            // well.
            changes.push_back(old + ">" + text);
        }
        std::vector<std::string> changes;
    };
    const auto edit = makeEdit<Recording>("hello");
    EXPECT_EQ(edit->getCursorPos(), 5);
    // From 1, typing x gives "hxello" with the cursor at 2, and Delete then removes the e after
    // it, giving "hxllo".
    edit->setCursorPos(1);
    edit->onKeyText("x");
    edit->onKeyPress(Fw::KeyDelete, 0, 0);
    edit->setText("hi");
    EXPECT_EQ(edit->getCursorPos(), 2);
    // Exactly one entry per change, whether it came from setText, typing or a key. Moving the
    // cursor adds none.
    EXPECT_EQ(edit->changes, (std::vector<std::string>{">hello", "hello>hxello", "hxello>hxllo", "hxllo>hi"}));

    // Script positions are clamped; a negative cursor is the end, a selection end of -1 too.
    edit->setCursorPos(99);
    EXPECT_EQ(edit->getCursorPos(), 2);
    edit->setCursorPos(0);
    // The cursor was put at 0 just before, so reaching 2 shows that the negative position moved it
    // to the end and did not merely leave it there.
    edit->setCursorPos(-5);
    EXPECT_EQ(edit->getCursorPos(), 2);
    // The start of -1 is pulled up to 0 while the end of -1 means the end of the text, so the two
    // together select everything.
    edit->setSelection(-1, -1);
    EXPECT_EQ(edit->getSelection(), "hi");
    // Here the positions are reversed as well as out of range. They come out in ascending order as
    // 0 to 2, so callers of the getters can rely on start not being above end.
    edit->setSelection(50, -20);
    EXPECT_EQ(edit->getSelectionStart(), 0);
    EXPECT_EQ(edit->getSelectionEnd(), 2);
}

TEST_F(UITextEditEditingTest, MarkupIsParsedFromScriptsButTypedTextIsKeptAsTyped)
{
    const auto edit = makeEdit();
    // Has to be on before setText, as it decides whether the braces are parsed or kept as text.
    edit->setTextMarkup(true);
    edit->setText("a{#ff0000:b}");
    EXPECT_EQ(edit->getText(), "ab");
    ASSERT_EQ(edit->getTextSpans().size(), 1u);
    edit->onKeyText("{");
    EXPECT_EQ(edit->getText(), "ab{");
    // The edit replaces the parsed text with a plain one, so the span that coloured the b is gone
    // too.
    EXPECT_TRUE(edit->getTextSpans().empty());
}

TEST_F(UITextEditEditingTest, ClicksDragsAndDoubleClicksSelect)
{
    // Glyphs are 6 wide from x 10: a 10-15, b 16-21, ...; " " is as wide as the font's space.
    const auto edit = makeEdit("foo bar baz");
    // Taken from the font because a space need not be as wide as the letters; a fixed 6 would
    // shift every position after the first space.
    const int spaceWidth = g_fonts.getDefaultFont()->getGlyphSize(' ').width();
    // Adds up the widths of the glyphs before the position, so it holds for a text on one line
    // that is not scrolled. For position 5 in "foo bar baz" that is 10 + 4 * 6 + spaceWidth.
    const auto xOf = [&](int pos) { // the left edge of the glyph at `pos`
        int x = 10;
        for (int i = 0; i < pos; ++i)
            x += edit->getText()[size_t(i)] == ' ' ? spaceWidth : 6;
        return x;
    };

    // Two pixels past the left edge is x 18, well inside the glyph at 1, so the cursor lands
    // before that glyph.
    EXPECT_TRUE(edit->onMousePress({xOf(1) + 2, 14}, Fw::MouseLeftButton));
    EXPECT_EQ(edit->getCursorPos(), 1);
    EXPECT_FALSE(edit->hasSelection());

    // A drag extends from the press while the edit is pressed.
    EXPECT_FALSE(edit->onMouseMove({xOf(5) + 2, 14}, {})) << "not pressed";
    // Marks the edit as the pressed widget, which a direct call of onMousePress does not do.
    // Without it the move below would be refused like the one above.
    g_ui.updatePressedWidget(edit, {xOf(1) + 2, 14}, false);
    EXPECT_TRUE(edit->onMouseMove({xOf(6) + 2, 14}, {}));
    // The press left the anchor at 1 and the drag ends at 6, which takes the bytes 1 to 5 with the
    // space among them.
    EXPECT_EQ(edit->getSelection(), "oo ba");
    EXPECT_EQ(edit->getCursorPos(), 6);
    g_ui.updatePressedWidget(nullptr, {}, false);

    // Position 5 is the a of "bar". The selection grows both ways up to the spaces, giving 4 to 7.
    EXPECT_TRUE(edit->onDoubleClick({xOf(5) + 2, 14}));
    EXPECT_EQ(edit->getSelectionStart(), 4);
    EXPECT_EQ(edit->getSelectionEnd(), 7);
    EXPECT_EQ(edit->getSelection(), "bar");

    // On an empty text a press finds no position but is still the edit's.
    edit->setText("");
    EXPECT_TRUE(edit->onMousePress({50, 14}, Fw::MouseLeftButton));
    EXPECT_FALSE(edit->onDoubleClick({50, 14}));
}

TEST_F(UITextEditEditingTest, TheMiddleButtonPastesThePrimarySelectionAtTheClick)
{
    const auto edit = makeEdit("abcd");
    // The two clipboards hold different texts, so a paste from the wrong one would show in the
    // result.
    testWindow().clipboard[PlatformWindow::ClipboardSystem] = "clip";
    testWindow().clipboard[PlatformWindow::ClipboardSelection] = "XY";
    // x 23 is one pixel into the c, which covers 22 to 27, so the text goes in at position 2 and
    // the cursor ends behind it at 2 + 2.
    EXPECT_TRUE(edit->onMousePress({10 + 12 + 1, 14}, Fw::MouseMidButton));
    EXPECT_EQ(edit->getText(), "abXYcd");
    EXPECT_EQ(edit->getCursorPos(), 4);

    edit->setEditable(false);
    EXPECT_FALSE(edit->onMousePress({11, 14}, Fw::MouseMidButton));
    EXPECT_EQ(edit->getText(), "abXYcd");
}

TEST_F(UITextEditEditingTest, TabMovesTheFocusAndKeyboardFocusPutsTheCursorAtTheEnd)
{
    const auto first = makeEdit("one");
    const auto second = makeEdit("two", Rect(10, 40, 100, 20));
    // Both cursors start at 0, so finding one at 3 below can only come from the focus change.
    first->setCursorPos(0);
    second->setCursorPos(0);
    // Focused with the mouse reason, as only focus from the keyboard is meant to move the cursor
    // to the end.
    root->focusChild(first, Fw::MouseFocusReason);
    EXPECT_TRUE(first->onKeyPress(Fw::KeyTab, 0, 0));
    EXPECT_TRUE(second->isFocused());
    EXPECT_EQ(second->getCursorPos(), 3);
    EXPECT_TRUE(second->onKeyPress(Fw::KeyTab, kShift, 0));
    EXPECT_TRUE(first->isFocused());

    // Losing the focus drops the selection.
    first->selectAll();
    root->focusChild(second, Fw::MouseFocusReason);
    EXPECT_FALSE(first->hasSelection());
}

TEST_F(UITextEditEditingTest, HoveringShowsTheTextCursorUnlessAnotherIsPushed)
{
    const auto edit = makeEdit("a");
    // g_mouse passes its cursors on to this window, whose cursor field is compared below.
    g_mouse.setWindow(&testWindow());
    // Without a "text" cursor, hovering leaves another's cursor where it is.
    g_mouse.addCursor("drag", solidPicture("drag", 32, 32, kWhite), {0, 0});
    ASSERT_TRUE(g_mouse.pushCursor("drag"));
    edit->onHoverChange(true);
    edit->onHoverChange(false);
    // Leaving is checked together with entering: the edit must not pop a cursor it did not push.
    EXPECT_EQ(g_mouse.getCursorStack().size(), 1u);
    g_mouse.popCursor("drag");

    g_mouse.addCursor("text", solidPicture("cursor", 32, 32, kWhite), {0, 0});
    edit->onHoverChange(true);
    // "drag" was popped before, so the one entry is the edit's own.
    EXPECT_EQ(g_mouse.getCursorStack().size(), 1u);
    EXPECT_EQ(testWindow().cursor, g_mouse.getCursorId("text"));
    edit->onHoverChange(false);
    EXPECT_FALSE(g_mouse.isCursorChanged());
    // -1 is what the window holds once no cursor is set.
    EXPECT_EQ(testWindow().cursor, -1);

    edit->setChangeCursorImage(false);
    edit->onHoverChange(true);
    EXPECT_FALSE(g_mouse.isCursorChanged());
    // g_mouse is global, so its cursors and its window are taken away again, or later tests would
    // find them.
    g_mouse.terminate();
    g_mouse.setWindow(nullptr);
}

TEST_F(UITextEditEditingTest, StyleKeysConfigureTheEdit)
{
    const QvMLDocumentPtr document = QvMLDocument::parseText(R"(
Field
  size: 100 20
  text: 12
  text-hidden: true
  placeholder: name
  placeholder-color: #ff0000
  multiline: true
  max-length: 8
  editable: false
  selectable: true
  selection: 0 1
  selection-color: #00ff00
  selection-background-color: #0000ff
  cursor-visible: false
  change-cursor-image: false
  shift-navigation: true
  auto-scroll: false
  number-only: true
  min-number-value: -5
  max-number-value: 5000000000
)",
                                                             "style");
    const auto edit = makeEdit();
    // Applies all keys in one go, so the checks below also cover keys that depend on each other,
    // such as a selection that needs the text to be there.
    edit->setStyleFromNode(document->at("Field"));
    EXPECT_EQ(edit->getText(), "12");
    EXPECT_TRUE(edit->isTextHidden());
    EXPECT_EQ(edit->getPlaceholder(), "name");
    EXPECT_EQ(edit->getPlaceholderColor(), Color::red);
    EXPECT_TRUE(edit->isMultiline());
    EXPECT_EQ(edit->getMaxLength(), 8u);
    EXPECT_FALSE(edit->isEditable());
    // The selection returns the real byte even though the text is hidden; copy and cut are what
    // hold it back.
    EXPECT_EQ(edit->getSelection(), "1");
    EXPECT_EQ(edit->getSelectionColor(), Color::green);
    EXPECT_EQ(edit->getSelectionBackgroundColor(), Color::blue);
    EXPECT_FALSE(edit->isCursorVisible());
    EXPECT_FALSE(edit->isChangingCursorImage());
    EXPECT_TRUE(edit->isShiftNavigation());
    EXPECT_FALSE(edit->isAutoScroll());
    EXPECT_TRUE(edit->isNumberOnly());
    EXPECT_EQ(edit->getMinimumNumberValue(), -5);
    // Larger than 32 bits can hold, so a limit read through an int would fail here.
    EXPECT_EQ(edit->getMaximumNumberValue(), 5000000000);
}

// Whatever arrives in whatever order, the cursor and the selection stay inside the text, and drawing
// and hit tests read only glyphs that exist. Wrapping and hiding change the displayed text's length.
TEST_F(UITextEditEditingTest, RandomInputKeepsEveryPositionInsideTheText)
{
    // A fixed seed makes mt19937 give the same sequence each time, so a failure can be repeated.
    std::mt19937 random(42);
    // Gives 0 to n - 1, so n must be above 0. The order of the draws matters: an added or removed
    // call changes everything that follows it.
    const auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    // The 13 entries match the pick(13) below, which has to change along with the list.
    const uint8_t keys[] = {Fw::KeyLeft, Fw::KeyRight,  Fw::KeyUp,        Fw::KeyDown,  Fw::KeyHome,
                            Fw::KeyEnd,  Fw::KeyDelete, Fw::KeyBackspace, Fw::KeyEnter, Fw::KeyA,
                            Fw::KeyC,    Fw::KeyX,      Fw::KeyV};
    // Seven texts, matching pick(7). They include an empty one, line breaks, a tab and words
    // longer than a narrow edit, so wrapping and line movement have something to work on.
    const std::string words[] = {"", "a", "hello world", "wrap me please now", "a\nb\nc", "\t-12", "iiii iiii iiii"};
    for (int round = 0; round < 20; ++round) {
        // 30 to 89 wide and 20 to 49 high, small enough that longer texts do not fit on one line.
        const auto edit = makeEdit(words[pick(7)], Rect(10, 10, 30 + pick(60), 20 + pick(30)));
        edit->setTextWrap(pick(2) == 0);
        edit->setMultiline(pick(2) == 0);
        edit->setSelectable(pick(3) != 0);
        // 0, 10 or 20, where 0 means unlimited. "hello world" has 11 bytes, so setText can already
        // exceed a maximum of 10.
        edit->setMaxLength(uint32_t(pick(3) * 10));
        edit->setPadding(pick(6));
        for (int i = 0; i < 300; ++i) {
            // Taken before the step, because the length check at the end applies only if the text
            // was within the maximum to begin with.
            const size_t before = edit->getText().size();
            bool typed = false;
            switch (pick(9)) {
            case 0:
                // One byte from 32 to 121, printable ASCII from the space to y.
                typed = edit->onKeyText(std::string(1, char(32 + pick(90))));
                break;
            case 1:
                // Half of the presses carry Shift, a quarter Ctrl and a quarter no modifier.
                edit->onKeyPress(keys[pick(13)], pick(2) ? kShift : (pick(2) ? kCtrl : 0), 0);
                break;
            case 2:
                // The points reach from 0 to 139 and 0 to 59, so they fall beside the edit and its
                // text as well as on them.
                edit->onMousePress({pick(140), pick(60)}, pick(2) ? Fw::MouseLeftButton : Fw::MouseMidButton);
                break;
            case 3:
                edit->onDoubleClick({pick(140), pick(60)});
                break;
            case 4:
                edit->setText(words[pick(7)]);
                break;
            case 5:
                // From -5 to 34, past both ends of the listed texts and in either order.
                edit->setSelection(pick(40) - 5, pick(40) - 5);
                break;
            case 6:
                edit->setTextHidden(pick(2) == 0);
                break;
            case 7:
                edit->wrapText();
                break;
            default:
                edit->setCursorPos(pick(40) - 5);
                break;
            }
            // Read after the step, as the positions must fit the text as it is now.
            const int length = int(edit->getText().size());
            // ASSERT ends the test at the first position outside the text, since further steps
            // would only build on a broken state.
            ASSERT_GE(edit->getCursorPos(), 0);
            ASSERT_LE(edit->getCursorPos(), length);
            ASSERT_LE(0, edit->getSelectionStart());
            ASSERT_LE(edit->getSelectionStart(), edit->getSelectionEnd());
            ASSERT_LE(edit->getSelectionEnd(), length);
            // Scripts and wrapping may set longer texts; typing never grows one past the maximum.
            if (typed && edit->getMaxLength() > 0 && before <= edit->getMaxLength())
                ASSERT_LE(uint32_t(length), edit->getMaxLength());
        }
        // Draws the state the 300 steps ended in, which reads the glyphs, the cursor and the
        // selection together.
        render();
        // The next round makes an edit of its own, so this one is removed once it has been drawn.
        edit->destroy();
    }
}

} // namespace
