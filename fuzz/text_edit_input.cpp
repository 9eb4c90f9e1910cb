// A text edit under whatever its user and its scripts send: typed text, keys with modifiers, clicks and
// drags, script setters, wrapping, hiding, resizes and the clipboard, in any order, with random filters.
// After every step the cursor and the selection lie inside the text, every hit test answers a position
// of the text, and typing never breaks a filter that the text met before.

#include "framework/core/EventDispatcher.h"
#include "framework/graphics/BitmapFont.h"
#include "framework/graphics/FontManager.h"
#include "framework/graphics/Texture.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UITextEdit.h"

#include "support/FuzzInput.h"
#include "support/StateOnlyWindow.h"

#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
StateOnlyWindow s_window;
} // namespace

PlatformWindow& g_window = s_window;

namespace {

/// New widgets take the default font: without a graphics device it gets metrics of its own here, glyphs 5
/// wide, the space 3, 8 high, spacing 1 x 1 and y-offset 1.
void setUpDefaultFont()
{
    BitmapFont& font = *g_fonts.getDefaultFont();
    font.setupGlyphs(Size(8, 8), Size(128, 112), 8, 32, 1, Size(1, 1), 3, 5, nullptr);
    font.setTexture(std::make_shared<Texture>());
}

bool isNumber(const std::string& text)
{
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

/// The filters that typing must keep, when the text met them before.
void checkFilters(const UITextEdit& edit, const std::string& before)
{
    const std::string& text = edit.getText();
    if (edit.isNumberOnly()) {
        // Typing into a number, an empty text or a lone minus leaves one of those, within the limits.
        // Deleting clamps nothing, so only a text that grew is checked.
        if (text.size() <= before.size() || !(before.empty() || before == "-" || isNumber(before)))
            return;
        if (text.empty() || text == "-")
            return;
        if (!isNumber(text))
            std::abort();
        int64_t value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        if (edit.getMinimumNumberValue() <= edit.getMaximumNumberValue() &&
            (value < edit.getMinimumNumberValue() || value > edit.getMaximumNumberValue()))
            std::abort();
        return;
    }
    if (edit.getMaxLength() > 0 && before.size() <= edit.getMaxLength() && text.size() > edit.getMaxLength())
        std::abort();
    const std::string& valid = edit.getValidCharacters();
    if (!valid.empty() && before.find_first_not_of(valid) == std::string::npos &&
        text.find_first_not_of(valid) != std::string::npos)
        std::abort();
    if (!edit.isMultiline() && before.find('\n') == std::string::npos && text.find('\n') != std::string::npos)
        std::abort();
}

void checkPositions(const UITextEdit& edit)
{
    const int length = int(edit.getText().size());
    if (edit.getCursorPos() < 0 || edit.getCursorPos() > length)
        std::abort();
    if (edit.getSelectionStart() < 0 || edit.getSelectionStart() > edit.getSelectionEnd() ||
        edit.getSelectionEnd() > length)
        std::abort();
}

Point point(FuzzInput& in)
{
    return {int(in.u8()) - 20, int(in.u8()) - 20};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (setUpDefaultFont(), true);
    (void)ready;
    FuzzInput in(data, size);

    g_ui.init();
    g_ui.resize(Size(400, 300));
    auto edit = std::make_shared<UITextEdit>();
    g_ui.getRootWidget()->addChild(edit);
    edit->setRect(Rect(10, 10, 1 + in.u8() % 150, 1 + in.u8() % 80));

    const uint8_t flags = in.u8();
    edit->setMultiline(flags & 1);
    edit->setNumberOnly(flags & 2);
    edit->setTextWrap(flags & 4);
    edit->setTextHidden(flags & 8);
    edit->setShiftNavigation(flags & 16);
    edit->setSelectable(!(flags & 32));
    edit->setTextMarkup(flags & 64);
    edit->setMaxLength(in.u8() % 40);
    edit->setMinimumNumberValue(int8_t(in.u8()));
    edit->setMaximumNumberValue(int16_t(in.u16()));
    if (in.u8() & 1)
        edit->setValidCharacters(in.text());
    edit->setPadding(in.u8() % 8);
    edit->setTextAlign(Fw::AlignmentFlag(in.u8() & 0x3f));

    int wraps = 0;
    while (!in.empty()) {
        const std::string before = edit->getText();
        bool edited = false;
        switch (in.u8() % 20) {
        case 0:
            edited = true;
            edit->onKeyText(in.text());
            break;
        case 1: {
            const uint8_t key = in.u8() % 96;
            edited = true;
            edit->onKeyPress(key, in.u8() % 8, 0);
            break;
        }
        case 2: {
            const Point at = point(in);
            edited = true;
            edit->onMousePress(at, Fw::MouseButton(1 + in.u8() % 3));
            break;
        }
        case 3: {
            // A drag: the edit pressed, moved over, released.
            const Point from = point(in), to = point(in);
            g_ui.updatePressedWidget(edit, from, false);
            edit->onMouseMove(to, to - from);
            g_ui.updatePressedWidget(nullptr, to, false);
            break;
        }
        case 4:
            edit->onDoubleClick(point(in));
            break;
        case 5:
            edit->setText(in.text());
            break;
        case 6:
            edit->setCursorPos(int8_t(in.u8()));
            break;
        case 7:
            edit->setSelection(int8_t(in.u8()), int8_t(in.u8()));
            break;
        case 8:
            edit->setTextHidden(in.u8() & 1);
            break;
        case 9:
            // In an edit narrower than a glyph and a hyphen every wrap hyphenates every glyph again, so
            // the text grows with each call: a few calls show what wrapping does.
            if (++wraps <= 3)
                edit->wrapText();
            break;
        case 10:
            edit->setRect(Rect(int(in.u8()) - 50, int(in.u8()) - 50, int(in.u8()) - 5, int(in.u8()) - 5));
            break;
        case 11:
            edit->setPadding(in.u8() % 16);
            break;
        case 12:
            edit->setTextVirtualOffset(point(in));
            break;
        case 13: {
            const uint8_t which = in.u8() % 6;
            edited = which >= 2;
            if (which == 0)
                edit->copy();
            else if (which == 1)
                s_window.setClipboardText(in.text());
            else if (which == 2)
                edit->cut();
            else if (which == 3)
                edit->paste(in.text());
            else if (which == 4)
                edit->del(in.u8() & 1);
            else
                edit->removeCharacter(in.u8() & 1);
            break;
        }
        case 14:
            edit->setMaxLength(in.u8() % 40);
            break;
        case 15:
            edit->setValidCharacters(in.text());
            break;
        case 16: {
            const uint8_t bits = in.u8();
            edit->setMultiline(bits & 1);
            edit->setNumberOnly(bits & 2);
            edit->setTextWrap(bits & 4);
            edit->setEditable(!(bits & 8));
            edit->setSelectable(!(bits & 16));
            edit->setAutoScroll(!(bits & 32));
            edit->setTextAutoResize(bits & 64);
            edit->setTextMarkup(bits & 128);
            break;
        }
        case 17:
            edit->setTextAlign(Fw::AlignmentFlag(in.u8() & 0x3f));
            edit->update(in.u8() & 1);
            break;
        case 18:
            if (in.u8() & 1)
                g_ui.getRootWidget()->focusChild(edit, Fw::FocusReason(in.u8() % 4));
            else
                g_ui.getRootWidget()->focusChild(nullptr, Fw::MouseFocusReason);
            break;
        default:
            g_dispatcher.poll();
            break;
        }
        checkPositions(*edit);
        if (edited)
            checkFilters(*edit, before);

        const Point at = point(in);
        const int length = int(edit->getText().size());
        const int pos = edit->getTextPos(at), glyphPos = edit->getGlyphTextPos(at);
        if (pos < -1 || pos > length || glyphPos < -1 || glyphPos > length)
            std::abort();
        (void)edit->getMarkupAt(at);
        (void)edit->getDisplayedText();
    }

    g_ui.terminate();
    for (int i = 0; i < 8; ++i)
        g_dispatcher.poll();
    return 0;
}
