#pragma once

#include "framework/ui/UIWidget.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// The widget for entering and editing text: one-line fields, multi-line areas, masked (password)
/// fields, number fields and read-only selectable texts. It keeps the widget's text as its content and
/// edits it through a cursor, a selection and insertion filters, and lays out and draws its glyphs
/// itself. Positions are byte indexes into the text: 0 before the first byte, the length after the
/// last. Its code is split in two:
///   UITextEdit.cpp        editing, filters, keys, mouse, focus, clipboard and style keys
///   UITextEditLayout.cpp  the displayed text, glyph rects, scrolling, hit tests and drawing
class UITextEdit : public UIWidget
{
public:
    UITextEdit();
    ~UITextEdit() override;

    // Editing (UITextEdit.cpp). Every text change goes through setText, so that onTextChange fires and
    // updateText re-clamps the cursor.
    void setText(std::string text, bool dontFireLuaCall = false) override;
    void updateText() override;
    /// Inserts at the cursor through the filters: maximum length, valid characters, digits only.
    void appendText(const std::string& text);
    /// The selection when there is one, else one byte as removeCharacter.
    void del(bool right = false);
    /// One byte next to the cursor, whatever the selection; at the end, the one before the cursor.
    void removeCharacter(bool right);
    void paste(const std::string& text);
    /// The selected text, also put on the window's clipboard; "" and no clipboard change without a
    /// selection, or while the text is hidden.
    std::string copy();
    /// copy, then del; nothing at all while the text is hidden.
    std::string cut();
    /// Makes the font's line breaks for the current width part of the text.
    void wrapText();
    /// A negative position stands for the end.
    void setCursorPos(int pos);
    void moveCursorHorizontally(bool right);
    /// Up goes to the end of the previous line, down to the end of this one.
    void moveCursorVertically(bool up);
    /// Clamped into the text; an end of -1 (with a start of -1 or less) is the end of the text.
    void setSelection(int start, int end);
    void selectAll() { setSelection(0, textLength()); }
    void clearSelection();
    std::string getSelection() const;
    /// Restarts the blink period.
    void blinkCursor();
    void setTextHidden(bool hidden);

    void setPlaceholder(const std::string& placeholder) { m_placeholder = placeholder; }
    void setPlaceholderColor(const Color& color) { m_placeholderColor = color; }
    void setSelectionColor(const Color& color) { m_selectionColor = color; }
    void setSelectionBackgroundColor(const Color& color) { m_selectionBackgroundColor = color; }
    /// 0: no limit.
    void setMaxLength(uint32_t maxLength) { m_maxLength = maxLength; }
    /// When not empty, the only bytes that typing and pasting may insert.
    void setValidCharacters(const std::string& validCharacters) { m_validCharacters = validCharacters; }
    void setMinimumNumberValue(int64_t value) { m_minNumberValue = value; }
    void setMaximumNumberValue(int64_t value) { m_maxNumberValue = value; }
    void setCursorVisible(bool visible) { m_cursorVisible = visible; }
    void setChangeCursorImage(bool change) { m_changeCursorImage = change; }
    void setShiftNavigation(bool enable) { m_shiftNavigation = enable; }
    void setMultiline(bool multiline) { m_multiline = multiline; }
    void setNumberOnly(bool numberOnly) { m_numberOnly = numberOnly; }
    void setEditable(bool editable) { m_editable = editable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }
    void setAutoScroll(bool autoScroll) { m_autoScroll = autoScroll; }

    int getCursorPos() const { return m_cursorPos; }
    int getSelectionStart() const { return m_selectionStart; }
    int getSelectionEnd() const { return m_selectionEnd; }
    bool hasSelection() const { return m_selectionEnd - m_selectionStart > 0; }
    const std::string& getPlaceholder() const { return m_placeholder; }
    bool hasPlaceholder() const { return !m_placeholder.empty(); }
    const Color& getPlaceholderColor() const { return m_placeholderColor; }
    const Color& getSelectionColor() const { return m_selectionColor; }
    const Color& getSelectionBackgroundColor() const { return m_selectionBackgroundColor; }
    uint32_t getMaxLength() const { return m_maxLength; }
    const std::string& getValidCharacters() const { return m_validCharacters; }
    int64_t getMinimumNumberValue() const { return m_minNumberValue; }
    int64_t getMaximumNumberValue() const { return m_maxNumberValue; }
    bool isCursorVisible() const { return m_cursorVisible; }
    bool isChangingCursorImage() const { return m_changeCursorImage; }
    bool isShiftNavigation() const { return m_shiftNavigation; }
    bool isMultiline() const { return m_multiline; }
    bool isNumberOnly() const { return m_numberOnly; }
    bool isEditable() const { return m_editable; }
    bool isSelectable() const { return m_selectable; }
    bool isTextHidden() const { return m_textHidden; }
    bool isAutoScroll() const { return m_autoScroll; }

    // Layout and drawing (UITextEditLayout.cpp)
    /// Lays the displayed text out into glyph rects; with `focusCursor`, scrolls to show the cursor.
    void update(bool focusCursor = false);
    void setTextVirtualOffset(const Point& offset);
    const Point& getTextVirtualOffset() const { return m_textVirtualOffset; }
    const Size& getTextVirtualSize() const { return m_textVirtualSize; }
    const Size& getTextTotalSize() const { return m_textTotalSize; }
    /// The text as shown: masked when hidden, wrapped when the widget wraps.
    std::string getDisplayedText() const;
    /// The text position a click at `point` puts the cursor at; -1 on an empty text.
    int getTextPos(const Point& point) const;
    /// The text position of the glyph under `point`; -1 when none is.
    int getGlyphTextPos(const Point& point) const;
    std::optional<TextMarkupSpan> getMarkupAt(const Point& point) const;
    /// Per displayed glyph, its screen rect (invalid when not drawn); only the first visible ones count.
    const std::vector<Rect>& getGlyphsCoords() const { return m_glyphsCoords; }
    /// The padded inner area, moved by the text alignment.
    const Rect& getDrawArea() const { return m_drawArea; }
    bool isCursorInRange() const { return m_cursorInRange; }

    void drawSelf(Fw::DrawPane drawPane) override;
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override;
    void onFocusChange(bool focused, Fw::FocusReason reason) override;
    void onHoverChange(bool hovered) override;
    bool onKeyText(const std::string& keyText) override;
    bool onKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks) override;
    bool onMousePress(const Point& mousePos, Fw::MouseButton button) override;
    bool onMouseMove(const Point& mousePos, const Point& mouseMoved) override;
    bool onDoubleClick(const Point& mousePos) override;
    /// The scrollable area changed: raises the Lua field "onTextAreaUpdate".
    virtual void onTextAreaUpdate(const Point& offset, const Size& visibleSize, const Size& totalSize);

protected:
    void onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode) override;

private:
    int textLength() const;
    /// A text change made by editing: the cursor stays where the edit put it.
    void setEditedText(std::string text);
    /// After typing, pasting and Enter: a number outside the limits becomes the nearest limit.
    void clampNumber();
    /// Keyboard's Left and Right: the cursor one byte along, within the text.
    void stepCursor(bool right);
    /// Restarts the blink and lays out with the cursor in view.
    void blinkAndRelayout();
    bool onPlainKey(uint8_t keyCode);
    bool onCtrlKey(uint8_t keyCode);
    bool onShiftKey(uint8_t keyCode);

    /// The displayed text; with `glyphTextPositions`, also each glyph's text position (-1 for a byte
    /// that wrapping added).
    std::string buildDisplayedText(std::vector<int>* glyphTextPositions) const;
    /// The glyphs that have a displayed byte, a rect and a text position.
    int visibleGlyphCount() const;
    /// The glyph at a text position, clamped to the visible glyphs.
    int getGlyphIndex(int pos) const;
    /// The glyph before the cursor when it has a laid-out position, else -1.
    int cursorGlyph() const;
    /// Fills the vertex caches when marked; true when it did.
    bool rebuildGlyphCoords(int count);
    void drawCursor(const BitmapFont& font, int count);

    Rect m_drawArea;
    int m_cursorPos = 0;
    Point m_textVirtualOffset;
    Size m_textVirtualSize{-1, -1};
    Size m_textTotalSize{-1, -1};
    int64_t m_cursorTicks = 0; ///< frame clock ms: the start of the blink period
    bool m_textHidden = false;
    bool m_shiftNavigation = false;
    bool m_multiline = false;
    bool m_cursorInRange = true;
    bool m_cursorVisible = true;
    bool m_editable = true;
    bool m_changeCursorImage = true;
    bool m_textCursorPushed = false; ///< the "text" mouse cursor is on the stack for this edit
    std::string m_validCharacters;
    uint32_t m_maxLength = 0;
    bool m_autoScroll = true;
    bool m_internalChange = false; ///< set for the span of one setText made by an edit
    bool m_numberOnly = false;
    int64_t m_minNumberValue = 0;
    int64_t m_maxNumberValue = 0;
    bool m_selectable = true;
    int m_selectionReference = 0;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
    Color m_selectionColor = Color::white;
    Color m_selectionBackgroundColor = Color::black;
    /// Per displayed glyph; they grow to the displayed length and never shrink.
    std::vector<Rect> m_glyphsCoords;
    std::vector<Rect> m_glyphsTexCoords;
    /// Made at the first draw.
    std::unique_ptr<CoordsBuffer> m_glyphsTextCoordsBuffer;
    std::unique_ptr<CoordsBuffer> m_glyphsSelectCoordsBuffer;
    bool m_glyphsMustRecache = true;
    Rect m_lastRect;
    std::array<int, 4> m_lastPadding{}; ///< top, right, bottom, left
    std::string m_placeholder;
    Color m_placeholderColor{128, 128, 128, 255};
    Color m_lastTextColor = Color::white;
    /// Per displayed glyph: its text position, -1 for a byte that wrapping added.
    std::vector<int> m_glyphTextPositions;
    /// Per text position (length + 1 entries): its glyph; the displayed length when it has none.
    std::vector<int> m_textGlyphIndexes;
    /// The font's glyph positions of the last layout, in text space; kept for its storage.
    std::vector<Point> m_glyphPositions;
    /// Counts layouts, so that one interrupted by a nested layout stops.
    uint64_t m_layoutCount = 0;
};
