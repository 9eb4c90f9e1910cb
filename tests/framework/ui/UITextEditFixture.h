#pragma once

#include "UIDrawFixture.h"

#include "framework/core/Clock.h"
#include "framework/ui/UITextEdit.h"

#include "support/StateOnlyWindow.h"

#include <memory>
#include <string>

/// The window of the text edit tests: its clipboard keeps what is copied, and it draws nothing.
StateOnlyWindow& testWindow();

/// Text edits on the offscreen device with the test font (glyphs 6 x 8, 'i' 2 wide, no spacing), a
/// frame clock that only the test moves, and a clipboard that starts empty.
class UITextEditTest : public UIDrawTest
{
protected:
    void SetUp() override
    {
        UIDrawTest::SetUp();
        g_clock = Clock([this] { return m_now; });
        g_clock.update();
        importTestFont();
        testWindow().clipboard = {};
        testWindow().clipboardWrites = 0;
    }

    template <typename E = UITextEdit>
    std::shared_ptr<E> makeEdit(const std::string& text = {}, const Rect& rect = Rect(10, 10, 100, 20))
    {
        auto edit = widget<E>(root, rect);
        edit->setColor(Color::white);
        edit->setText(text);
        settle();
        return edit;
    }

    /// Runs the geometry events that the dispatcher holds, and what they queue in turn.
    static void settle()
    {
        for (int i = 0; i < 10; ++i)
            g_dispatcher.poll();
    }

    void advance(int millis)
    {
        m_now += int64_t(millis) * 1000;
        g_clock.update();
    }

    int64_t m_now = 5'000'000;
};
