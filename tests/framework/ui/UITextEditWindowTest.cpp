// Text edits in the real window: keys typed through XTest, the X clipboard and PRIMARY selection shared
// with another client, a hidden text kept off the clipboard, and the cursor's blink read back in pixels.

#include "CursorBlinkMoments.h"
#include "UIWindowFixture.h"

#include "framework/ui/UITextEdit.h"

#include "support/ChildProcess.h"
#include "support/ClockOverride.h"

#include <X11/keysym.h>
#include <chrono>
#include <fstream>
#include <memory>

namespace {

using namespace std::chrono_literals;

class UITextEditWindowTest : public UIWindowFixture
{
protected:
    /// Text edits made by their class's script `create`, as markup makes them.
    std::shared_ptr<UITextEdit> loadEdit(const std::string& id, const Point& pos, const std::string& extra = {})
    {
        const UIWidgetPtr widget =
            g_ui.loadUIFromString("UITextEdit\n  id: " + id + "\n  pos: " + std::to_string(pos.x) + " " +
                                      std::to_string(pos.y) + "\n  size: 100 20\n" + extra,
                                  g_ui.getRootWidget());
        return std::dynamic_pointer_cast<UITextEdit>(widget);
    }

    /// A left click at window coordinates, seen through.
    void click(const Point& at, unsigned which = 1)
    {
        moveMouse(at.x, at.y);
        ASSERT_TRUE(frameUntilMouseAt(at.x, at.y));
        button(true, which);
        button(false, which);
    }

    void type(const std::string& letters)
    {
        for (const char c : letters) {
            key(KeySym(c), true);
            key(KeySym(c), false);
        }
    }

    /// What another X client reads from a selection ("clipboard" or "primary").
    std::string readWithXclip(const std::string& selection)
    {
        ChildProcess paste("/usr/bin/xclip", {"-o", "-selection", selection}, m_temp.path());
        for (int i = 0; i < 500; ++i) {
            g_app.runFrame();
            if (paste.waitForExit(10ms))
                return paste.output();
        }
        ADD_FAILURE() << "xclip did not end";
        return {};
    }
};

TEST_F(UITextEditWindowTest, TypingSelectingCopyingAndPastingGoThroughTheWindowAndTheXClipboard)
{
    const auto first = loadEdit("first", {20, 20});
    const auto second = loadEdit("second", {20, 60});
    ASSERT_TRUE(first && second);

    click({60, 25});
    ASSERT_TRUE(frameUntil([&] { return first->isFocused(); }));
    type("abc");
    ASSERT_TRUE(frameUntil([&] { return first->getText() == "abc"; })) << first->getText();
    EXPECT_EQ(first->getCursorPos(), 3);

    chord({XK_Shift_L}, XK_Left);
    chord({XK_Shift_L}, XK_Left);
    ASSERT_TRUE(frameUntil([&] { return first->getSelection() == "bc"; })) << first->getSelection();
    chord({XK_Control_L}, XK_c);
    ASSERT_TRUE(frameUntil([] { return g_window.getClipboardText(PlatformWindow::ClipboardSystem) == "bc"; }));
    EXPECT_EQ(readWithXclip("clipboard"), "bc") << "another client reads the copied text";

    click({60, 65});
    ASSERT_TRUE(frameUntil([&] { return second->isFocused(); }));
    chord({XK_Control_L}, XK_v);
    ASSERT_TRUE(frameUntil([&] { return second->getText() == "bc"; })) << second->getText();
    EXPECT_FALSE(first->hasSelection()) << "dropped with the focus";
}

TEST_F(UITextEditWindowTest, APasswordFieldLeavesTheClipboardAlone)
{
    const auto secret = loadEdit("secret", {20, 20}, "  text-hidden: true\n  text: hunter2\n");
    ASSERT_TRUE(secret);
    g_window.setClipboardText("before");

    click({60, 25});
    ASSERT_TRUE(frameUntil([&] { return secret->isFocused(); }));
    chord({XK_Control_L}, XK_a);
    ASSERT_TRUE(frameUntil([&] { return secret->hasSelection(); }));
    chord({XK_Control_L}, XK_c);
    chord({XK_Control_L}, XK_x);
    // Left clears the selection, so once it has, the keys before it were handled too.
    key(XK_Left, true);
    key(XK_Left, false);
    ASSERT_TRUE(frameUntil([&] { return !secret->hasSelection(); }));

    EXPECT_EQ(secret->getText(), "hunter2");
    EXPECT_EQ(g_window.getClipboardText(PlatformWindow::ClipboardSystem), "before");
    EXPECT_EQ(readWithXclip("clipboard"), "before");
}

TEST_F(UITextEditWindowTest, TheMiddleButtonPastesThePrimarySelectionOfAnotherClient)
{
    const auto edit = loadEdit("edit", {20, 20}, "  text: abcd\n");
    ASSERT_TRUE(edit);
    std::ofstream(m_temp.path() / "primary") << "XY";
    ChildProcess copy("/usr/bin/xclip", {"-i", "-selection", "primary", "primary"}, m_temp.path());
    ASSERT_EQ(copy.waitForExit(5s), 0) << copy.errors();

    // On c (x 32 to 37): the text goes in before it.
    click({33, 25}, 2);
    ASSERT_TRUE(frameUntil([&] { return edit->getText() == "abXYcd"; })) << edit->getText();
    EXPECT_EQ(edit->getCursorPos(), 4);
}

TEST_F(UITextEditWindowTest, ScriptsHearADoubleClickedWordAndReadTheMarkupUnderThePointer)
{
    const auto edit = loadEdit("edit", {20, 20}, "  text-markup: true\n  text: foo {#ff0000:bar} baz\n");
    ASSERT_TRUE(edit);
    // The a of bar, and the f of foo.
    const Point onBar = edit->getGlyphsCoords()[5].center(), onFoo = edit->getGlyphsCoords()[0].center();
    const auto luaPoint = [](const Point& p) {
        return "{x = " + std::to_string(p.x) + ", y = " + std::to_string(p.y) + "}";
    };
    runLua("local edit = g_ui.getRootWidget():getChildById('edit')\n"
           "edit.onSelectionText = function(self, text) selected = text end\n"
           "local span = edit:getMarkupAt(" +
           luaPoint(onBar) +
           ")\n"
           "spanRed = span and span.color.r or -1\n"
           "spanHasTooltip = span and span.tooltip ~= nil\n"
           "plain = edit:getMarkupAt(" +
           luaPoint(onFoo) + ") == nil\n");
    EXPECT_EQ(luaNumber("spanRed"), 255);
    g_lua.getGlobal("spanHasTooltip");
    EXPECT_FALSE(g_lua.popValue<bool>());
    g_lua.getGlobal("plain");
    EXPECT_TRUE(g_lua.popValue<bool>());

    click(onBar);
    click(onBar);
    ASSERT_TRUE(frameUntil([&] { return edit->hasSelection(); }));
    EXPECT_EQ(edit->getSelection(), "bar");
    g_lua.getGlobal("selected");
    EXPECT_EQ(g_lua.popValue<std::string>(), "bar");
}

TEST_F(UITextEditWindowTest, TheCursorBlinksOnTheFrameClock)
{
    // The frame clock stands still unless the test moves it, and every frame draws both panes.
    g_app.setBackgroundPaneMaxFps(0);
    g_app.setForegroundPaneMaxFps(0);
    int64_t now = g_clock.micros();
    const ClockOverride clock([&now] { return now; });
    const auto advance = [&](int millis) {
        now += int64_t(millis) * 1000;
        g_clock.update();
    };

    const auto edit = loadEdit("edit", {20, 20}, "  padding: 2\n");
    ASSERT_TRUE(edit);
    click({60, 25});
    ASSERT_TRUE(frameUntil([&] { return edit->isFocused(); }));
    moveMouse(300, 300);
    ASSERT_TRUE(frameUntilMouseAt(300, 300));
    edit->blinkCursor();
    const int64_t start = now;

    // The empty edit's cursor: one pixel wide at the padding corner (22, 22), as tall as the font.
    const Pixel white = {255, 255, 255};
    const auto showsCursor = [&](bool shown) {
        return frameUntil([&] {
            return near(windowPixel(22, 24), shown ? white : kBlack) && near(windowPixel(23, 24), kBlack) &&
                   near(windowPixel(22, 30), kBlack);
        });
    };
    for (const CursorBlinkMoment& m : kCursorBlinkMoments) {
        advance(m.afterMillis);
        EXPECT_TRUE(showsCursor(m.shown)) << "at " << (now - start) / 1000 << " ms, expected "
                                          << (m.shown ? "shown" : "hidden") << ", " << describe(windowPixel(22, 24));
    }

    // An edit restarts it: a typed and taken back leave the cursor at the corner, shown again.
    type("a");
    ASSERT_TRUE(frameUntil([&] { return edit->getText() == "a"; }));
    key(XK_BackSpace, true);
    key(XK_BackSpace, false);
    ASSERT_TRUE(frameUntil([&] { return edit->getText().empty(); }));
    EXPECT_TRUE(showsCursor(true)) << describe(windowPixel(22, 24)) << describe(windowPixel(23, 24))
                                   << describe(windowPixel(22, 30));
}

} // namespace
