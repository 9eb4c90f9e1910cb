// The text edit's editing half: the text through its filters, the cursor and the selection, the keys,
// the mouse, focus and hover, the clipboard and the style keys. Its layout and drawing are in
// UITextEditLayout.cpp.

#include "framework/ui/UITextEdit.h"

#include "framework/core/Clock.h"
#include "framework/graphics/BitmapFont.h"
#include "framework/graphics/CoordsBuffer.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIStyleKeys.h"
#include "framework/ui/UIStyleValues.h"
#include "framework/util/string.h"
#include "framework/window/Mouse.h"
#include "framework/window/PlatformWindow.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <string_view>
#include <utility>

namespace {

// The style keys that onStyleApply's switch acts on. A new key needs an entry here, a name in
// findEditKey's table and a case in that switch; without the table entry the tag comes back as
// None and is skipped.
enum class EditKey : uint8_t
{
    None,
    Text,
    TextHidden,
    Placeholder,
    PlaceholderColor,
    ShiftNavigation,
    Multiline,
    MaxLength,
    Editable,
    Selectable,
    SelectionColor,
    SelectionBackgroundColor,
    Selection,
    CursorVisible,
    ChangeCursorImage,
    AutoScroll,
    NumberOnly,
    MinNumberValue,
    MaxNumberValue,
};

/// The text edit's style keys, each also under its alias tag, as every widget key is.
EditKey findEditKey(std::string_view tag)
{
    // The name views a string literal, which outlives the table; the alias is computed at run
    // time, so the entry has to own it.
    struct Entry
    {
        std::string_view name;
        EditKey key;
        std::string alias;
    };
    // Built on the first call and kept, so that the aliases are hashed once and not again for
    // every node of every style.
    static const std::vector<Entry> table = [] {
        const std::pair<std::string_view, EditKey> keys[] = {
            {"text", EditKey::Text},
            {"text-hidden", EditKey::TextHidden},
            {"placeholder", EditKey::Placeholder},
            {"placeholder-color", EditKey::PlaceholderColor},
            {"shift-navigation", EditKey::ShiftNavigation},
            {"multiline", EditKey::Multiline},
            {"max-length", EditKey::MaxLength},
            {"editable", EditKey::Editable},
            {"selectable", EditKey::Selectable},
            {"selection-color", EditKey::SelectionColor},
            {"selection-background-color", EditKey::SelectionBackgroundColor},
            {"selection", EditKey::Selection},
            {"cursor-visible", EditKey::CursorVisible},
            {"change-cursor-image", EditKey::ChangeCursorImage},
            {"auto-scroll", EditKey::AutoScroll},
            {"number-only", EditKey::NumberOnly},
            {"min-number-value", EditKey::MinNumberValue},
            {"max-number-value", EditKey::MaxNumberValue},
        };
        std::vector<Entry> entries;
        for (const auto& [name, key] : keys)
            entries.push_back({name, key, styleAliasOf(name)});
        return entries;
    }();
    // Whole tags are compared, so "selection" does not catch "selection-color" and the order of
    // the entries has no effect on the result.
    for (const Entry& entry : table)
        if (tag == entry.name || tag == entry.alias)
            return entry.key;
    return EditKey::None;
}

/// Line breaks become spaces on one line, carriage returns go and tabs become four spaces.
std::string normalizeInsertion(const std::string& text, bool multiline)
{
    // With multiline off, "a\tb\r\n" becomes "a", four spaces, "b" and one space: seven bytes. The
    // reserved size is a starting guess that tabs can outgrow.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\r')
            continue;
        if (c == '\t')
            out.append(4, ' ');
        else if (c == '\n' && !multiline)
            out.push_back(' ');
        else
            out.push_back(c);
    }
    return out;
}

// ASCII digits alone, whatever the locale; the sign is dealt with by appendText.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

UITextEdit::UITextEdit()
{
    m_cursorTicks = g_clock.millis();
    setTextAlign(Fw::AlignTopLeft);
}

// Defined here because destroying the unique_ptr<CoordsBuffer> members needs the complete type,
// which this file includes.
UITextEdit::~UITextEdit() = default;

// Cursor and selection positions are int, so a longer text is measured as INT_MAX instead of
// overflowing.
int UITextEdit::textLength() const
{
    return int(std::min<size_t>(getText().size(), INT_MAX));
}

// Text

void UITextEdit::setText(std::string text, bool dontFireLuaCall)
{
    // The mark from setEditedText is taken and cleared before anything else runs, so a further
    // setText made while this one is under way, say from a Lua handler, counts as a change from
    // outside.
    const bool fromEditing = std::exchange(m_internalChange, false);
    bool spansChanged = false;
    if (isTextMarkup()) {
        if (fromEditing) {
            // Typed text is taken as it is: what the user types is no markup.
            spansChanged = storeMarkup(text, {});
        } else {
            // A text from outside is markup source: the source and its spans go to storeMarkup,
            // and the parsed plain text takes its place as the content. The parse has to come
            // before the source is moved away.
            ParsedTextMarkup parsed = parseTextMarkup(text);
            spansChanged = storeMarkup(std::move(text), std::move(parsed.spans));
            text = std::move(parsed.text);
        }
    }
    // Done after parsing, so the stored markup source keeps its case, and before the comparison
    // below, so that setting "abc" over "ABC" does not count as a new text and leaves the cursor
    // alone.
    if (isTextOnlyUpperCase())
        stdext::toupper(text);
    // A different text from outside puts the cursor at its end. For an edit the caller has already
    // placed the cursor, and it must stay there.
    if (!fromEditing && text != getText())
        m_cursorPos = int(std::min<size_t>(text.size(), INT_MAX));

    // The spans can differ while the plain text is the same, for instance when other markup
    // surrounds the same words. If storeText reports no change, the glyph caches are marked here
    // so that the new spans show.
    if (!storeText(std::move(text), dontFireLuaCall) && spansChanged) {
        m_glyphsMustRecache = true;
        g_ui.notifyUiChanged();
    }
}

// Callers set m_cursorPos for the new text before they call this, because the layout that follows
// a text change scrolls to that position. With markup on, the text is stored without spans and is
// not parsed.
void UITextEdit::setEditedText(std::string text)
{
    m_internalChange = true;
    setText(std::move(text));
}

// Brings the positions back into the new text before the layout uses them. A selectable edit loses
// its selection, since the old indexes would cover other bytes.
void UITextEdit::updateText()
{
    const int length = textLength();
    m_cursorPos = std::clamp(m_cursorPos, 0, length);
    if (m_selectable) {
        m_selectionStart = m_selectionEnd = 0;
    } else {
        // Kept, but never past the text it no longer belongs to.
        m_selectionStart = std::clamp(m_selectionStart, 0, length);
        // The start is already within the text, so the bounds are in order. With a length of 3, a
        // selection from 2 to 8 becomes 2 to 3, and one from 5 to 8 becomes the empty 3 to 3.
        m_selectionEnd = std::clamp(m_selectionEnd, m_selectionStart, length);
    }
    blinkCursor();
    update(true);
}

// Does not look at m_editable: the key and mouse handlers check it before they come here. The
// selection is deleted first, so the bytes it frees count as room under the maximum length and the
// filters see the text without it.
void UITextEdit::appendText(const std::string& input)
{
    if (hasSelection())
        del(false);
    if (m_cursorPos < 0)
        return;

    // Normalized before it is measured, so a tab uses up four bytes of the maximum length.
    const std::string text = normalizeInsertion(input, m_multiline);
    size_t n = text.size();
    if (n == 0)
        return;
    const std::string& current = getText();
    // What does not fit is cut off: with a limit of 10 and 8 bytes present, 5 new bytes are cut to
    // 2. The inner check comes first because setText does not apply the limit, so the text may
    // already be longer, and the unsigned subtraction would then wrap round.
    if (m_maxLength > 0 && current.size() + n > m_maxLength) {
        if (current.size() >= m_maxLength)
            return;
        n = m_maxLength - current.size();
    }
    // The filters below judge just the part that fits; a refused byte beyond the cut does no harm.
    const std::string_view inserted(text.data(), n);
    // A byte the filters refuse refuses the whole insertion, not just itself.
    if (!m_validCharacters.empty() && inserted.find_first_not_of(m_validCharacters) != std::string_view::npos)
        return;
    // A minus passes while the edit is still empty. Where it stands within the inserted bytes is
    // not checked here: "5-3" pasted into an empty edit passes, and clampNumber then empties the
    // text.
    if (m_numberOnly && !std::all_of(inserted.begin(), inserted.end(),
                                     [&](char c) { return isDigit(c) || (c == '-' && current.empty()); }))
        return;

    const size_t at = std::min(size_t(m_cursorPos), current.size());
    std::string edited = current;
    edited.insert(at, inserted);
    // The cursor goes behind the inserted bytes before the text is stored, so that the layout made
    // by the change already scrolls to the new place.
    m_cursorPos = int(std::min(at + n, size_t(INT_MAX)));
    setEditedText(std::move(edited));
    clampNumber();
}

// Runs after each insertion, so a half-typed number is limited too: with limits 10 and 99, typing
// "5" gives "10" at once. Both limits start at 0, so a number-only edit needs them set before it
// can hold another number. A lone "-" is left as the beginning of a negative number.
void UITextEdit::clampNumber()
{
    const std::string& text = getText();
    if (!m_numberOnly || text == "-")
        return;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text is the number: digits typed before a minus ("12-10") hold none.
    if (error != std::errc() || end != text.data() + text.size()) {
        // Also reached for a number too large for 64 bits, which is emptied and not replaced by a
        // limit.
        setText(std::string());
        return;
    }
    // Goes through setText as a change from outside, which puts the cursor behind the new number.
    // A value within the limits is not rewritten, so "007" keeps its zeros.
    if (value < m_minNumberValue)
        setText(std::to_string(m_minNumberValue));
    else if (value > m_maxNumberValue)
        setText(std::to_string(m_maxNumberValue));
}

// With "hello world" and a selection from 5 to 11, six bytes go, "hello" stays and the cursor
// lands on 5. The direction matters only when nothing is selected.
void UITextEdit::del(bool right)
{
    if (!hasSelection()) {
        removeCharacter(right);
        return;
    }
    std::string text = getText();
    const size_t start = std::min(size_t(std::max(m_selectionStart, 0)), text.size());
    // The start is at most the text's size, which keeps the bounds of the clamp in order.
    const size_t end = std::clamp(size_t(std::max(m_selectionEnd, 0)), start, text.size());
    text.erase(start, end - start);
    setCursorPos(int(start));
    // Cleared before the text is stored, because updateText keeps the selection of an edit that is
    // not selectable and would merely clamp it.
    clearSelection();
    setEditedText(std::move(text));
}

// In "abc" with the cursor at 1, deleting right gives "ac" with the cursor still at 1, and
// deleting left gives "bc" with the cursor at 0. At position 0, deleting left does nothing and the
// text is not stored again.
void UITextEdit::removeCharacter(bool right)
{
    std::string text = getText();
    if (m_cursorPos < 0 || text.empty())
        return;
    const size_t cursor = size_t(m_cursorPos);
    // Nothing lies to the right here, so both directions take the last byte.
    if (cursor >= text.size()) {
        text.pop_back();
        m_cursorPos = int(text.size());
    } else if (right) {
        text.erase(cursor, 1);
    } else if (cursor > 0) {
        text.erase(cursor - 1, 1);
        --m_cursorPos;
    } else {
        return;
    }
    setEditedText(std::move(text));
}

void UITextEdit::paste(const std::string& text)
{
    if (hasSelection())
        del(false);
    appendText(text);
}

std::string UITextEdit::copy()
{
    // A hidden text is a secret: it never reaches the system clipboard.
    if (m_textHidden || !hasSelection())
        return {};
    std::string selection = getSelection();
    if (!selection.empty())
        g_window.setClipboardText(selection);
    return selection;
}

std::string UITextEdit::cut()
{
    // copy would return nothing by itself, but del below would still remove text, so a hidden text
    // has to leave here.
    if (m_textHidden)
        return {};
    std::string copied = copy();
    // Without a selection this takes one byte beside the cursor, so onCtrlKey asks for a selection
    // before it cuts.
    del(false);
    return copied;
}

void UITextEdit::wrapText()
{
    const BitmapFontPtr font = getFontPtr();
    if (!font)
        return;
    // Stored as an edit: the cursor keeps its byte index, though breaks added before it shift the
    // text it points at, and markup spans are dropped.
    setEditedText(font->wrapText(getText(), getPaddingRect().width() - getTextOffset().x));
}

// Cursor and selection

void UITextEdit::setCursorPos(int pos)
{
    const int length = textLength();
    if (pos < 0)
        pos = length;
    // An unchanged position skips the layout, so callers that need one regardless call update
    // themselves. The selection is not touched; it is up to the caller to clear or extend it.
    if (pos == m_cursorPos)
        return;
    m_cursorPos = std::min(pos, length);
    update(true);
}

// Changes the number alone. Its callers restart the blink and lay out afterwards, which lets
// onShiftKey compare the positions before and after.
void UITextEdit::stepCursor(bool right)
{
    const int length = textLength();
    if (right) {
        if (m_cursorPos + 1 <= length)
            ++m_cursorPos;
    } else if (m_cursorPos > 0) {
        --m_cursorPos;
    }
    m_cursorPos = std::clamp(m_cursorPos, 0, length);
}

void UITextEdit::moveCursorHorizontally(bool right)
{
    stepCursor(right);
    blinkCursor();
    update(true);
}

// Goes by the '\n' bytes in the text, not by lines that wrapping shows, and does not keep the
// column. In "ab\ncd\nef" with the cursor at 4, up gives 2 and down gives 5; from 5, down finds no
// further break and goes to the length, 8.
void UITextEdit::moveCursorVertically(bool up)
{
    const std::string& text = getText();
    const int length = textLength();
    if (up) {
        size_t found = std::string::npos;
        if (!text.empty()) {
            // Starts one byte before the cursor, since a cursor resting on a break would otherwise
            // find that same break and stay put.
            const size_t from = std::min(size_t(std::max(m_cursorPos - 1, 0)), text.size() - 1);
            found = text.rfind('\n', from);
        }
        m_cursorPos = found == std::string::npos ? 0 : int(found);
    } else {
        const size_t found = text.find('\n', size_t(std::max(m_cursorPos, 0)) + 1);
        m_cursorPos = found == std::string::npos ? length : int(found);
    }
    blinkCursor();
    update(true);
}

// The ends may come in either order, which dragging or stepping to the left relies on: 4 and 1
// select 1 to 4. In a text of 5 bytes, -1 and -1 select 0 to 5. Selecting moves no glyph, so
// marking the vertex caches is enough and no layout is made.
void UITextEdit::setSelection(int start, int end)
{
    if (start == m_selectionStart && end == m_selectionEnd)
        return;
    const int length = textLength();
    int lo = std::min(start, end);
    int hi = std::max(start, end);
    if (hi == -1)
        hi = length;
    m_selectionStart = std::clamp(lo, 0, length);
    m_selectionEnd = std::clamp(hi, 0, length);
    m_glyphsMustRecache = true;
    g_ui.notifyUiChanged();
}

void UITextEdit::clearSelection()
{
    // An empty selection elsewhere, such as the 7 to 7 a click leaves, still goes back to 0 and 0.
    if (m_selectionStart == 0 && m_selectionEnd == 0)
        return;
    m_selectionStart = m_selectionEnd = 0;
    m_glyphsMustRecache = true;
    g_ui.notifyUiChanged();
}

std::string UITextEdit::getSelection() const
{
    if (!hasSelection())
        return {};
    const std::string& text = getText();
    const size_t start = std::min(size_t(std::max(m_selectionStart, 0)), text.size());
    const size_t end = std::clamp(size_t(std::max(m_selectionEnd, 0)), start, text.size());
    return text.substr(start, end - start);
}

void UITextEdit::blinkCursor()
{
    m_cursorTicks = g_clock.millis();
    g_ui.notifyUiChanged();
}

void UITextEdit::blinkAndRelayout()
{
    blinkCursor();
    update(true);
}

void UITextEdit::setTextHidden(bool hidden)
{
    m_textHidden = hidden;
    // Masking changes the displayed text and not the stored one, so the glyphs are laid out again
    // while cursor and selection stay valid.
    update(true);
}

// Keys

bool UITextEdit::onKeyText(const std::string& keyText)
{
    // The base handler, and with it the Lua field, is not asked: typed text belongs to the edit.
    if (!m_editable)
        return false;
    // The key counts as used even when the filters refuse the text.
    appendText(keyText);
    return true;
}

bool UITextEdit::onKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks)
{
    // The base handler goes first and can take a key away from editing.
    if (UIWidget::onKeyPress(keyCode, keyboardModifiers, autoRepeatTicks))
        return true;
    // The modifiers must match exactly: a combination such as Ctrl with Shift falls to the default
    // and is reported as unused.
    switch (keyboardModifiers) {
    case Fw::KeyboardNoModifier:
        return onPlainKey(keyCode);
    case Fw::KeyboardCtrlModifier:
        return onCtrlKey(keyCode);
    case Fw::KeyboardShiftModifier:
        return onShiftKey(keyCode);
    default:
        return false;
    }
}

// Returns false for a key that has no effect here, such as Home with the cursor already at 0, so
// that the caller can tell it was not used.
bool UITextEdit::onPlainKey(uint8_t keyCode)
{
    const int length = textLength();
    switch (keyCode) {
    case Fw::KeyDelete:
    case Fw::KeyBackspace:
        if (!m_editable || (!hasSelection() && length == 0))
            return false;
        del(keyCode == Fw::KeyDelete);
        return true;
    case Fw::KeyRight:
    case Fw::KeyLeft:
        // With shift navigation on, the plain arrows are left unused and the cursor moves by Shift
        // with an arrow, in onShiftKey.
        if (m_shiftNavigation)
            return false;
        clearSelection();
        stepCursor(keyCode == Fw::KeyRight);
        blinkAndRelayout();
        return true;
    case Fw::KeyHome:
        if (m_cursorPos == 0)
            return false;
        clearSelection();
        setCursorPos(0);
        return true;
    case Fw::KeyEnd:
        if (m_cursorPos == length)
            return false;
        clearSelection();
        setCursorPos(length);
        return true;
    case Fw::KeyTab:
        if (m_shiftNavigation)
            return false;
        clearSelection();
        // The keyboard reason matters to the receiver: a text edit focused this way puts its
        // cursor at the end, in onFocusChange. Without a parent the key still counts as used.
        if (const UIWidgetPtr parent = getParent())
            parent->focusNextChild(Fw::KeyboardFocusReason, true);
        return true;
    case Fw::KeyEnter: {
        if (!m_multiline || !m_editable)
            return false;
        if (hasSelection())
            del(false);
        // Read after del, so that the limit is checked against the text without the selection. The
        // break has to pass the maximum length and the valid characters as typed text does, and a
        // number-only edit takes none.
        const std::string& text = getText();
        const bool fits = m_maxLength == 0 || text.size() + 1 <= m_maxLength;
        const bool valid = m_validCharacters.empty() || m_validCharacters.find('\n') != std::string::npos;
        if (m_cursorPos >= 0 && fits && valid && !m_numberOnly) {
            std::string edited = text;
            const size_t at = std::min(size_t(m_cursorPos), edited.size());
            edited.insert(at, 1, '\n');
            m_cursorPos = int(at) + 1;
            setEditedText(std::move(edited));
        }
        // Needed even when no break went in: deleting the selection may have left a number outside
        // the limits.
        clampNumber();
        return true;
    }
    case Fw::KeyUp:
    case Fw::KeyDown:
        if (m_shiftNavigation || !m_multiline)
            return false;
        moveCursorVertically(keyCode == Fw::KeyUp);
        return true;
    default:
        return false;
    }
}

// Copying and selecting all work in an edit that is not editable, while pasting and cutting need
// m_editable.
bool UITextEdit::onCtrlKey(uint8_t keyCode)
{
    switch (keyCode) {
    case Fw::KeyV:
        if (!m_editable)
            return false;
        paste(g_window.getClipboardText(PlatformWindow::ClipboardSystem));
        return true;
    case Fw::KeyX:
        if (!m_editable || !m_selectable || !hasSelection())
            return false;
        cut();
        return true;
    case Fw::KeyC:
        if (!m_selectable || !hasSelection())
            return false;
        copy();
        return true;
    case Fw::KeyA:
        if (!m_selectable || getText().empty())
            return false;
        setSelection(0, textLength());
        return true;
    default:
        return false;
    }
}

// Extends the selection, or with shift navigation on, lets the arrows move the cursor without
// selecting.
bool UITextEdit::onShiftKey(uint8_t keyCode)
{
    const int length = textLength();
    switch (keyCode) {
    case Fw::KeyTab:
        if (m_shiftNavigation)
            return false;
        if (const UIWidgetPtr parent = getParent())
            parent->focusPreviousChild(Fw::KeyboardFocusReason, true);
        return true;
    case Fw::KeyRight:
    case Fw::KeyLeft: {
        const int before = m_cursorPos;
        stepCursor(keyCode == Fw::KeyRight);
        blinkAndRelayout();
        if (m_shiftNavigation) {
            clearSelection();
        } else {
            // The first step fixes the end that stays put. From 3, two steps right select 3 to 4,
            // then 3 to 5. Two steps left shrink that to the empty 3 to 3, and a third fixes 3
            // again and selects 2 to 3.
            if (!hasSelection())
                m_selectionReference = before;
            setSelection(m_selectionReference, m_cursorPos);
        }
        return true;
    }
    case Fw::KeyHome:
        if (m_cursorPos == 0)
            return false;
        // Uses the cursor's old position as one end, so it has to come before setCursorPos.
        setSelection(m_cursorPos, 0);
        setCursorPos(0);
        return true;
    case Fw::KeyEnd:
        if (m_cursorPos == length)
            return false;
        setSelection(m_cursorPos, length);
        setCursorPos(length);
        return true;
    default:
        return false;
    }
}

// Mouse, focus and hover

bool UITextEdit::onMousePress(const Point& mousePos, Fw::MouseButton button)
{
    if (UIWidget::onMousePress(mousePos, button))
        return true;
    if (button == Fw::MouseLeftButton) {
        const int pos = getTextPos(mousePos);
        // An empty text gives -1; there is no position to go to, but the press still counts as
        // used.
        if (pos >= 0) {
            setCursorPos(pos);
            if (m_selectable) {
                // The fixed end for a drag, which onMouseMove extends from. The empty selection
                // set next drops the previous one.
                m_selectionReference = pos;
                setSelection(pos, pos);
            }
        }
        return true;
    }
    // The middle button pastes the PRIMARY selection, which this platform (OS type 1) has.
    if (button == Fw::MouseMidButton && m_editable) {
        const int pos = getTextPos(mousePos);
        // Without a selection the paste goes in where the click was; with one, paste replaces the
        // selected text.
        if (pos >= 0)
            setCursorPos(pos);
        paste(g_window.getClipboardText(PlatformWindow::ClipboardSelection));
        return true;
    }
    return false;
}

bool UITextEdit::onMouseMove(const Point& mousePos, const Point& mouseMoved)
{
    if (UIWidget::onMouseMove(mousePos, mouseMoved))
        return true;
    // Moves count as a drag while the widget is pressed, so plain hovering does not select.
    if (!m_selectable || !isPressed())
        return false;
    const int pos = getTextPos(mousePos);
    if (pos >= 0) {
        setSelection(m_selectionReference, pos);
        // Besides following the mouse, this scrolls the text, since a moved cursor is laid out
        // into view.
        setCursorPos(pos);
    }
    return true;
}

bool UITextEdit::onDoubleClick(const Point& mousePos)
{
    if (UIWidget::onDoubleClick(mousePos))
        return true;
    if (!m_selectable || getText().empty())
        return false;
    const int pos = getTextPos(mousePos);
    if (pos >= 0) {
        const std::string& text = getText();
        const size_t at = std::min(size_t(pos), text.size());
        // Words end at spaces alone. In "foo bar baz" a click at 5 finds the spaces at 3 and 7 and
        // selects 4 to 7, "bar". A click at 3, on the space itself, gives 4 and 3, which
        // setSelection turns round to select that space. With no space after the click, npos is
        // cut to the text's size.
        const size_t space = text.rfind(' ', at);
        const size_t start = space == std::string::npos ? 0 : space + 1;
        const size_t end = std::min(text.find(' ', at), text.size());
        setSelection(int(start), int(end));
        setCursorPos(pos);
        callLuaField<void>("onSelectionText", getSelection());
    }
    return true;
}

void UITextEdit::onFocusChange(bool focused, Fw::FocusReason reason)
{
    // Focus from the keyboard has no position of its own, so the cursor goes to the end; for other
    // reasons it stays where it is.
    if (focused) {
        if (reason == Fw::KeyboardFocusReason)
            setCursorPos(textLength());
        else
            blinkCursor();
        // setCursorPos returns early when the cursor is already at the end, so the layout is made
        // here in either case.
        update(true);
    } else if (m_selectable) {
        clearSelection();
    }
    UIWidget::onFocusChange(focused, reason);
}

void UITextEdit::onHoverChange(bool hovered)
{
    UIWidget::onHoverChange(hovered);
    if (!m_changeCursorImage)
        return;
    // Pushed only while no other cursor is in force. Whether the push worked is remembered, so
    // that leaving undoes exactly that push.
    if (hovered && !g_mouse.isCursorChanged()) {
        m_textCursorPushed = g_mouse.pushCursor("text");
    } else if (m_textCursorPushed) {
        // Only what was pushed: popping a cursor that was never loaded would take another's off the top.
        g_mouse.popCursor("text");
        m_textCursorPushed = false;
    }
}

// Style

void UITextEdit::onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode)
{
    // The base class applies its keys first, and the edit's own keys follow in the order the node
    // lists them. That order matters where one setter depends on another's result, as the
    // selection does on the text.
    UIWidget::onStyleApply(styleName, styleNode);
    forEachStyleChild(*styleNode, [this](const QvMLNodePtr& node) {
        switch (findEditKey(node->tag())) {
        case EditKey::Text:
            // Set as a change from outside: markup is parsed, and the maximum length, valid
            // characters and number limits are not applied.
            setText(node->value<std::string>());
            break;
        case EditKey::TextHidden:
            setTextHidden(node->value<bool>());
            break;
        case EditKey::Placeholder:
            setPlaceholder(node->value<std::string>());
            break;
        case EditKey::PlaceholderColor:
            setPlaceholderColor(node->value<Color>());
            break;
        case EditKey::ShiftNavigation:
            setShiftNavigation(node->value<bool>());
            break;
        case EditKey::Multiline:
            setMultiline(node->value<bool>());
            break;
        case EditKey::MaxLength:
            setMaxLength(uint32_t(node->value<int>()));
            break;
        case EditKey::Editable:
            setEditable(node->value<bool>());
            break;
        case EditKey::Selectable:
            setSelectable(node->value<bool>());
            break;
        case EditKey::SelectionColor:
            setSelectionColor(node->value<Color>());
            break;
        case EditKey::SelectionBackgroundColor:
            setSelectionBackgroundColor(node->value<Color>());
            break;
        case EditKey::Selection: {
            // The point's x is the start and its y the end. Both are clamped to the text present
            // at this moment, and a selectable edit drops its selection when the text changes, so
            // this key belongs after "text".
            const Point selection = node->value<Point>();
            setSelection(selection.x, selection.y);
            break;
        }
        case EditKey::CursorVisible:
            setCursorVisible(node->value<bool>());
            break;
        case EditKey::ChangeCursorImage:
            setChangeCursorImage(node->value<bool>());
            break;
        case EditKey::AutoScroll:
            setAutoScroll(node->value<bool>());
            break;
        case EditKey::NumberOnly:
            setNumberOnly(node->value<bool>());
            break;
        case EditKey::MinNumberValue:
            // The limit is stored without checking the present text, which is compared with it at
            // the next insertion or Enter.
            setMinimumNumberValue(node->value<int64_t>());
            break;
        case EditKey::MaxNumberValue:
            setMaximumNumberValue(node->value<int64_t>());
            break;
        case EditKey::None:
            break;
        }
    });
}
