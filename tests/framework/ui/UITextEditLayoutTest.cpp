// The text edit's layout and drawing: hit tests, scrolling to the cursor and the area event, moves that
// reuse the layout, and the placeholder, selection, text colour and blinking cursor in pixels.

#include "CursorBlinkMoments.h"
#include "UITextEditFixture.h"

#include <string>
#include <vector>

namespace {

/// Hears the area event.
class AreaEdit : public UITextEdit
{
public:
    void onTextAreaUpdate(const Point& offset, const Size& visible, const Size& total) override
    {
        updates.push_back({offset, visible, total});
        UITextEdit::onTextAreaUpdate(offset, visible, total);
    }
    struct Update
    {
        Point offset;
        Size visible, total;
    };
    std::vector<Update> updates;
};

class UITextEditLayoutTest : public UITextEditTest
{};

struct HitCase
{
    const char* what;
    Point point;
    int textPos;
    int glyphTextPos;
};

TEST_F(UITextEditLayoutTest, PointsMapToTextPositions)
{
    // A one-line edit at (10, 10): a 10-15, b 16-21, c 22-27, rows 10-17.
    const auto edit = makeEdit("abc");
    const HitCase oneLine[] = {
        {"on a", {12, 12}, 0, 0},
        {"on a's right column", {15, 12}, 0, 0},
        {"on b", {16, 12}, 1, 1},
        {"on c", {25, 17}, 2, 2},
        {"right of the last glyph", {60, 12}, 3, -1},
        {"left of the first glyph", {2, 12}, 0, -1},
        {"above the first line", {12, 5}, 0, -1},
        {"below the last line", {12, 25}, 3, -1},
    };
    for (const HitCase& c : oneLine) {
        EXPECT_EQ(edit->getTextPos(c.point), c.textPos) << c.what;
        EXPECT_EQ(edit->getGlyphTextPos(c.point), c.glyphTextPos) << c.what;
    }

    // A masked text hits as the text does.
    edit->setTextHidden(true);
    for (const HitCase& c : oneLine)
        EXPECT_EQ(edit->getTextPos(c.point), c.textPos) << "masked, " << c.what;

    // Two lines: ab at rows 10-17, cd at rows 18-25.
    edit->setTextHidden(false);
    edit->setMultiline(true);
    edit->setText("ab\ncd");
    const HitCase twoLines[] = {
        {"right of the first line", {40, 12}, 2, -1},
        {"left of the second line, where the line break's glyph stands", {5, 20}, 2, -1},
        {"on c", {12, 20}, 3, 3},
        {"on d", {17, 20}, 4, 4},
        {"right of the second line", {40, 20}, 5, -1},
        {"below", {12, 40}, 5, -1},
    };
    for (const HitCase& c : twoLines) {
        EXPECT_EQ(edit->getTextPos(c.point), c.textPos) << c.what;
        EXPECT_EQ(edit->getGlyphTextPos(c.point), c.glyphTextPos) << c.what;
    }

    edit->setText("");
    EXPECT_EQ(edit->getTextPos({12, 12}), -1);
    EXPECT_EQ(edit->getGlyphTextPos({12, 12}), -1);
}

TEST_F(UITextEditLayoutTest, AWrappedTextHitsTheTextPositionsBehindItsAddedBreaks)
{
    // Four glyphs of 6 fit in 26 pixels: "aaaa aaaa" wraps after the space; the break is the wrap's.
    const auto edit = makeEdit("aaaa aaaa", Rect(10, 10, 26, 40));
    edit->setTextWrap(true);
    const std::string displayed = edit->getDisplayedText();
    ASSERT_NE(displayed, edit->getText());
    ASSERT_NE(displayed.find('\n'), std::string::npos);
    EXPECT_EQ(edit->getTextPos({12, 20}), 5) << "the start of the second line is the second word";
    EXPECT_EQ(edit->getTextPos({12, 12}), 0);
    EXPECT_EQ(edit->getTextPos({12, 200}), 9);
    EXPECT_EQ(edit->getText(), "aaaa aaaa") << "wrapping for display leaves the text alone";

    edit->wrapText();
    EXPECT_EQ(edit->getText(), displayed) << "wrapText makes the breaks part of the text";
}

TEST_F(UITextEditLayoutTest, TypingPastTheRightEdgeScrollsAndTellsTheArea)
{
    // Inner width 30: five glyphs fit.
    const auto edit = makeEdit<AreaEdit>("", Rect(10, 10, 31, 20));
    edit->updates.clear();
    edit->onKeyText("abcde");
    EXPECT_EQ(edit->getTextVirtualOffset(), Point(0, 0));
    EXPECT_TRUE(edit->updates.empty()) << "nothing of the area changed";

    edit->onKeyText("f");
    // The cursor glyph f runs 30-35: minX = 35 - 30 - 1 = 4, and the first glyph left of at least 4 is b at 6.
    EXPECT_EQ(edit->getTextVirtualOffset(), Point(6, 0));
    ASSERT_FALSE(edit->updates.empty());
    EXPECT_EQ(edit->updates.back().offset, Point(6, 0));
    EXPECT_EQ(edit->updates.back().total, Size(36, 20));
    EXPECT_EQ(edit->getGlyphsCoords()[0], Rect()) << "a scrolled out";
    EXPECT_EQ(edit->getGlyphsCoords()[5].right(), 10 + 35 - 6) << "f inside the right edge";
    EXPECT_EQ(edit->getTextPos({11, 12}), 1) << "the first visible glyph is b";

    // Home scrolls back.
    edit->onKeyPress(Fw::KeyHome, 0, 0);
    EXPECT_EQ(edit->getTextVirtualOffset(), Point(0, 0));

    // A text that fits undoes an offset on its axis at once.
    edit->setText("ab");
    edit->setTextVirtualOffset({4, 3});
    EXPECT_EQ(edit->getTextVirtualOffset(), Point(0, 0));
    EXPECT_EQ(edit->getTextTotalSize(), edit->getTextVirtualSize());
}

TEST_F(UITextEditLayoutTest, AMoveShiftsTheGlyphsWithoutALayout)
{
    const auto edit = makeEdit<AreaEdit>("abc");
    const std::vector<Rect> before(edit->getGlyphsCoords().begin(), edit->getGlyphsCoords().begin() + 3);
    edit->updates.clear();
    edit->setRect(Rect(15, 10, 100, 20));
    settle();
    ASSERT_GE(edit->getGlyphsCoords().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        Rect moved = before[i];
        moved.translate(Point(5, 0));
        EXPECT_EQ(edit->getGlyphsCoords()[i], moved);
    }
    EXPECT_TRUE(edit->updates.empty());
    EXPECT_EQ(edit->getTextPos({21, 12}), 1);

    // A resize lays out again, and tells the area's new size.
    edit->setRect(Rect(15, 10, 60, 20));
    settle();
    ASSERT_FALSE(edit->updates.empty());
    EXPECT_EQ(edit->updates.back().visible, Size(60, 20));
}

TEST_F(UITextEditLayoutTest, AlignmentAndPaddingPlaceTheGlyphs)
{
    const auto edit = makeEdit("ab", Rect(10, 10, 100, 20));
    edit->setPadding(4);
    edit->setTextAlign(Fw::AlignBottomRight);
    edit->update();
    // Inner area 14..105 x 14..25; the 12 x 8 text box sits in its bottom-right corner.
    EXPECT_EQ(edit->getGlyphsCoords()[1], Rect(Point(100, 18), Point(105, 25)));
    EXPECT_EQ(edit->getDrawArea().topLeft(), Point(14 + 92 - 12, 14 + 12 - 8));
}

TEST_F(UITextEditLayoutTest, AutoResizeFitsTheWidgetToItsText)
{
    const auto edit = makeEdit("", Rect(10, 10, 5, 5));
    edit->setPadding(2);
    edit->setTextAutoResize(true);
    edit->setText("abcd");
    EXPECT_EQ(edit->getSize(), Size(24 + 4, 8 + 4));
}

TEST_F(UITextEditLayoutTest, PlaceholderShowsWhileEmptyAndUnfocused)
{
    const auto edit = makeEdit("", Rect(10, 10, 100, 20));
    edit->setPlaceholder("ab");
    edit->setPlaceholderColor(Color::red);
    edit->setPadding(2);
    edit->setTextOffset({3, 0});
    render();
    EXPECT_TRUE(near(pixel(17, 14), kRed)) << "at the padding corner moved by the text offset";
    EXPECT_TRUE(near(pixel(14, 14), kBlack));

    // Focused, the placeholder goes and the cursor stands at the padding corner.
    root->focusChild(edit, Fw::MouseFocusReason);
    render();
    EXPECT_TRUE(near(pixel(17, 14), kBlack));
    EXPECT_TRUE(near(pixel(12, 14), kWhite)) << "the cursor";
}

TEST_F(UITextEditLayoutTest, TheSelectionDrawsInItsColoursOverItsBackground)
{
    const auto edit = makeEdit("a b", Rect(10, 10, 100, 20));
    edit->setColor(Color::green);
    edit->setSelectionColor(Color::red);
    edit->setSelectionBackgroundColor(Color::blue);
    edit->setCursorVisible(false);
    edit->setSelection(1, 3); // " b": the space shows the background, b the selection colour
    const Rect space = edit->getGlyphsCoords()[1];
    const Rect b = edit->getGlyphsCoords()[2];
    render();
    EXPECT_TRUE(near(pixel(12, 12), kGreen));
    if (space.isValid())
        EXPECT_TRUE(near(pixel(space.left(), 12), kBlue));
    EXPECT_TRUE(near(pixel(b.left() + 1, 12), kRed));

    // A fully transparent text colour hides the text but not the selection.
    edit->setColor(Color::alpha);
    render();
    EXPECT_TRUE(near(pixel(12, 12), kBlack));
    EXPECT_TRUE(near(pixel(b.left() + 1, 12), kRed));
}

TEST_F(UITextEditLayoutTest, TheCursorBlinksShownForAThirdOfASecond)
{
    // Empty and focused: the cursor alone, one pixel wide at the padding corner.
    const auto edit = makeEdit("", Rect(10, 10, 100, 20));
    root->focusChild(edit, Fw::MouseFocusReason);
    const auto cursorShown = [&] {
        render();
        EXPECT_TRUE(near(pixel(11, 12), kBlack)) << "one pixel wide";
        return near(pixel(10, 12), kWhite) && near(pixel(10, 17), kWhite) && near(pixel(10, 18), kBlack);
    };
    edit->blinkCursor();
    for (const CursorBlinkMoment& m : kCursorBlinkMoments) {
        advance(m.afterMillis);
        EXPECT_EQ(cursorShown(), m.shown) << "after " << m.afterMillis << " more";
    }

    // An edit restarts the period.
    edit->onKeyText("a");
    edit->onKeyPress(Fw::KeyBackspace, 0, 0);
    EXPECT_TRUE(cursorShown());
    advance(400);
    EXPECT_FALSE(cursorShown());
    edit->onKeyPress(Fw::KeyLeft, 0, 0);
    EXPECT_TRUE(cursorShown()) << "so does an arrow";

    // Not drawn when disabled or switched off.
    edit->setCursorVisible(false);
    EXPECT_FALSE(cursorShown());
}

} // namespace
