// The text edit's layout and drawing: the displayed text with its glyph/text maps, glyph rects cut to
// the padded area, auto-resize and scrolling to the cursor, hit tests, and the drawing of the
// placeholder, the glyphs, the selection and the blinking cursor.

#include "framework/ui/UITextEdit.h"

#include "framework/core/Clock.h"
#include "framework/graphics/BitmapFont.h"
#include "framework/graphics/CoordsBuffer.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/Texture.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/ui/UIManager.h"

#include <algorithm>
#include <climits>
#include <numeric>

namespace {

/// The cursor shows for this long after a blink restart, then hides until the period ends.
constexpr int64_t kCursorShownMillis = 334;
// The hidden part runs from 334 to 665 ms. The first draw past 665 restarts the count without
// drawing the cursor, which then shows again on the next draw.
constexpr int64_t kBlinkPeriodMillis = 665;

// Edges belong to a rect, so two rects that share a single column or row of pixels intersect. An
// empty rect meets nothing, even when its corner lies inside the other.
bool intersects(const Rect& a, const Rect& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

/// Only the first glyphs that belong to the text count: rects past them are left from longer texts.
int glyphsWithin(size_t a, size_t b, size_t c)
{
    // The cap at INT_MAX keeps the cast to int from overflowing on a huge text.
    return int(std::min({a, b, c, size_t(INT_MAX)}));
}

} // namespace

// Hidden text becomes one star per byte, so text positions mean the same with and without hiding.
// The optional map gives the text position of each displayed glyph; the readers below treat a
// negative entry as a glyph that wrapping added.
std::string UITextEdit::buildDisplayedText(std::vector<int>* glyphTextPositions) const
{
    const std::string& text = getText();
    std::string displayed = m_textHidden ? std::string(text.size(), '*') : text;
    const BitmapFontPtr& font = getFontPtr();
    // Wrapping needs a width and a font. Without either the text is shown unwrapped, and the map
    // below is the identity.
    if (getTextWrap() && getRect().isValid() && font)
        return font->wrapText(displayed, getPaddingRect().width() - getTextOffset().x, glyphTextPositions);
    if (glyphTextPositions) {
        glyphTextPositions->resize(displayed.size());
        std::iota(glyphTextPositions->begin(), glyphTextPositions->end(), 0);
    }
    return displayed;
}

std::string UITextEdit::getDisplayedText() const
{
    return buildDisplayedText(nullptr);
}

// The three sizes can differ: update() sets the text and the map before it grows the rects, may
// return in between, and doesn't shrink the rects. The smallest size keeps an index valid in all
// of them.
int UITextEdit::visibleGlyphCount() const
{
    return glyphsWithin(getDrawText().size(), m_glyphsCoords.size(), m_glyphTextPositions.size());
}

// Maps a text position to a glyph index from 0 to the visible count. The result can equal the
// count, one past the last glyph, so a caller must check it before indexing.
int UITextEdit::getGlyphIndex(int pos) const
{
    const int count = visibleGlyphCount();
    if (pos < 0)
        return 0;
    if (size_t(pos) >= m_textGlyphIndexes.size())
        return count;
    return std::min(count, m_textGlyphIndexes[size_t(pos)]);
}

// The glyph that decides scrolling is the one before the cursor, because the cursor is drawn at
// that glyph's right edge: cursor position 3 looks up text position 2. Position 0 has no such
// glyph and gives -1.
int UITextEdit::cursorGlyph() const
{
    if (m_cursorPos < 1 || size_t(m_cursorPos) > m_textGlyphIndexes.size())
        return -1;
    const int glyph = m_textGlyphIndexes[size_t(m_cursorPos - 1)];
    // A position that has no displayed glyph has none to scroll to.
    if (glyph < 0 || size_t(glyph) >= getDrawText().size() || size_t(glyph) >= m_glyphPositions.size())
        return -1;
    return glyph;
}

// Lays the text out anew: displayed text and maps first, then glyph positions, auto-resize,
// scrolling, and last the cut screen rects. With focusCursor the view may scroll to the cursor;
// without it the offset the caller chose is kept, except on an axis where the text fits.
void UITextEdit::update(bool focusCursor)
{
    // Numbers this layout. setRect() below can lead to a nested update() through
    // onGeometryChange(), and the outer call recognizes that by the changed count.
    const uint64_t layout = ++m_layoutCount;
    // Stays invalid until the layout completes. After an early return, the next geometry change
    // therefore does a full layout instead of moving stale rects.
    m_lastRect = Rect();

    setDrawText(buildDisplayedText(&m_glyphTextPositions));
    const std::string& displayed = getDrawText();
    const int length = textLength();
    // One entry per text position plus one for the end of the text. A position without a displayed
    // glyph keeps the displayed size: an unwrapped "abc" gives 0, 1, 2, 3.
    m_textGlyphIndexes.assign(size_t(length) + 1, int(std::min<size_t>(displayed.size(), INT_MAX)));
    // Inverts the glyph map. Negative entries are skipped, and when several glyphs carry the same
    // text position the last one wins.
    for (size_t i = 0; i < m_glyphTextPositions.size(); ++i) {
        const int pos = m_glyphTextPositions[i];
        if (pos >= 0 && pos <= length)
            m_textGlyphIndexes[size_t(pos)] = int(i);
    }

    if (!getRect().isValid())
        return;
    m_glyphsMustRecache = true;
    // A copy of the pointer, not a reference, so the font outlives a font change made by handlers
    // that run during setRect().
    const BitmapFontPtr font = getFontPtr();
    if (!font) {
        // Empty rects make hit tests and drawing pass over every glyph.
        std::fill(m_glyphsCoords.begin(), m_glyphsCoords.end(), Rect());
        return;
    }
    const int align = getTextAlign();
    Size box;
    font->calculateGlyphsPositions(displayed, align, m_glyphPositions, &box);

    // Grows the text's box by padding and text offset to get the widget's size: a text 80 wide
    // with padding 4 and 4 and offset 2 asks for 90. The sums are made in 64 bits before clamping.
    // A wrapped text keeps its width, since the wrapping itself was computed from that width.
    if (isTextHorizontalAutoResize() || isTextVerticalAutoResize()) {
        box = Size(clampUiCoordinate(int64_t(box.width()) + getPaddingLeft() + getPaddingRight() + getTextOffset().x),
                   clampUiCoordinate(int64_t(box.height()) + getPaddingTop() + getPaddingBottom() + getTextOffset().y));
        const Rect& rect = getRect();
        const int width = isTextHorizontalAutoResize() && !getTextWrap() ? box.width() : rect.width();
        const int height = isTextVerticalAutoResize() ? box.height() : rect.height();
        setRect(withUiSize(rect, Size(width, height)));
        // The new rect's handlers may have laid the text out again; that layout is the current one.
        if (m_layoutCount != layout || !getRect().isValid())
            return;
    }

    const size_t count = displayed.size();
    // Both arrays grow together, so an index valid for the rects is valid for the texture rects
    // too.
    if (m_glyphsCoords.size() < count) {
        m_glyphsCoords.resize(count);
        m_glyphsTexCoords.resize(count);
    }

    // Taken before this layout touches the offset. An offset from setTextVirtualOffset() is
    // already in place here, so it doesn't count as a change by itself.
    const Point oldOffset = m_textVirtualOffset;
    const Rect paddingRect = getPaddingRect();
    // On an axis where the box fits the padded area there is nothing to scroll, so an offset left
    // from a longer text is dropped.
    if (box.width() <= paddingRect.width())
        m_textVirtualOffset.x = 0;
    if (box.height() <= paddingRect.height())
        m_textVirtualOffset.y = 0;

    const Rect rect = getRect();
    const int areaWidth = rect.right() - rect.left(), areaHeight = rect.bottom() - rect.top();
    const int left = getPaddingLeft(), right = getPaddingRight();
    const int glyph = cursorGlyph();
    Rect cursorBox;
    // In text coordinates, before alignment and scrolling, the same space as m_textVirtualOffset.
    if (glyph >= 0)
        cursorBox = Rect(m_glyphPositions[size_t(glyph)], font->getGlyphSize(uint8_t(displayed[size_t(glyph)])));
    // Whether the cursor's glyph lies wholly inside the window at the current offset. The offset
    // is read at each call, not when the lambda is made.
    const auto cursorBoxWithin = [&](int width) {
        const Point& offset = m_textVirtualOffset;
        return cursorBox.left() >= offset.x && cursorBox.right() <= offset.x + width && cursorBox.top() >= offset.y &&
               cursorBox.bottom() <= offset.y + areaHeight;
    };
    if (!focusCursor || !m_autoScroll) {
        // The view stays put here, so the cursor may be out of sight; drawCursor() then leaves it
        // out. Without a glyph before it, the cursor counts as in range.
        m_cursorInRange = glyph < 0 || cursorBoxWithin(areaWidth - 2 * left - right);
    } else {
        if (glyph < 0) {
            // No glyph stands before the cursor, so the view goes back to the start of the text.
            m_textVirtualOffset = Point();
        } else if (!cursorBoxWithin(areaWidth - left - right)) {
            // Scroll to the first glyph from which the cursor's glyph is in view.
            const int minX = std::max(0, cursorBox.right() - (areaWidth - left - right) - 1);
            const int minY = std::max(0, cursorBox.bottom() - areaHeight - 1);
            const Size& spacing = font->getGlyphSpacing();
            const int yOffset = font->getYOffset();
            // The offset snaps to a glyph's start instead of an arbitrary pixel. With the cursor's
            // right edge at 250, 200 pixels between the paddings and no spacing, minX is 49, and
            // the first glyph at x 49 or later that also passes minY is taken. If none passes, the
            // offset stays as it was.
            for (size_t i = 0; i < count; ++i) {
                const Point& p = m_glyphPositions[i];
                if (std::max(0, p.x - spacing.width()) >= minX &&
                    std::max(0, p.y - yOffset - spacing.height()) >= minY) {
                    m_textVirtualOffset = Point(p.x, p.y - yOffset);
                    break;
                }
            }
        }
        m_cursorInRange = true;
    }

    bool areaChanged = m_textVirtualOffset != oldOffset;
    const Rect inner(Point(rect.left() + left, rect.top() + getPaddingTop()),
                     Point(rect.right() - right, rect.bottom() - getPaddingBottom()));
    // Starts as the padded area and is shifted by the alignment further down.
    m_drawArea = inner;
    if (m_textVirtualSize != inner.size()) {
        m_textVirtualSize = inner.size();
        areaChanged = true;
    }
    // The total is at least the visible size on both axes, so a scroll range computed as total
    // minus visible is never negative.
    const Size totalSize(std::max(box.width(), m_textVirtualSize.width()),
                         std::max(box.height(), m_textVirtualSize.height()));
    if (m_textTotalSize != totalSize) {
        m_textTotalSize = totalSize;
        areaChanged = true;
    }

    // Alignment shift of the whole text: an inner height of 100 and a box of 40 give 60 for bottom
    // and 30 for center. A box larger than the area gives a negative shift.
    int dx = 0, dy = 0;
    if (align & Fw::AlignBottom)
        dy = inner.height() - box.height();
    else if (align & Fw::AlignVerticalCenter)
        dy = (inner.height() - box.height()) / 2;
    if (align & Fw::AlignRight)
        dx = inner.width() - box.width();
    else if (align & Fw::AlignHorizontalCenter)
        dx = (inner.width() - box.width()) / 2;
    m_drawArea.translate(Point(dx, dy));

    const Point offset = m_textVirtualOffset;
    // Takes text coordinates to the screen: with the inner area at x 10 and an offset of 30, a
    // glyph at x 50 lands at 30.
    const Point toScreen(inner.left() - offset.x, inner.top() - offset.y);
    // Lines only go down, so the first glyph below the inner area ends the glyphs that can show.
    const int lowestVisibleTop = offset.y + inner.bottom() - inner.top();
    for (size_t i = 0; i < count; ++i) {
        if (m_glyphPositions[i].y + dy > lowestVisibleTop) {
            // The rest must be emptied, not just skipped, because these slots may still hold rects
            // from an earlier layout.
            std::fill(m_glyphsCoords.begin() + ptrdiff_t(i), m_glyphsCoords.begin() + ptrdiff_t(count), Rect());
            break;
        }
        // Emptied first, so each continue below leaves the glyph hidden. Its texture rect may then
        // be stale, which is why readers test the glyph rect first.
        m_glyphsCoords[i] = Rect();
        const uint8_t c = uint8_t(displayed[i]);
        // Control characters get no rect. The line break keeps one, so a hit test can find it.
        if (c < 32 && c != '\n')
            continue;
        Rect glyphRect(m_glyphPositions[i], font->getGlyphSize(c));
        Rect textureRect = font->getGlyphsTextureCoords()[c];
        glyphRect.translate(Point(dx, dy));
        if (glyphRect.bottom() < offset.y || glyphRect.right() < offset.x)
            continue;
        // Whatever is cut from the glyph is cut from its texture rect too, so the remaining part
        // isn't stretched. With its top at 5 and an offset of 8, both tops move down by 3.
        if (glyphRect.top() < offset.y) {
            textureRect.setTop(textureRect.top() + offset.y - glyphRect.top());
            glyphRect.setTop(offset.y);
        }
        if (glyphRect.left() < offset.x) {
            textureRect.setLeft(textureRect.left() + offset.x - glyphRect.left());
            glyphRect.setLeft(offset.x);
        }
        glyphRect.translate(toScreen);
        if (inner.isNull() || glyphRect.isNull() || !intersects(inner, glyphRect))
            continue;
        // The far edges are cut in screen coordinates: a glyph bottom at 105 against an inner
        // bottom of 100 takes 5 rows off both rects.
        if (glyphRect.bottom() > inner.bottom()) {
            textureRect.setBottom(textureRect.bottom() - (glyphRect.bottom() - inner.bottom()));
            glyphRect.setBottom(inner.bottom());
        }
        if (glyphRect.right() > inner.right()) {
            textureRect.setRight(textureRect.right() - (glyphRect.right() - inner.right()));
            glyphRect.setRight(inner.right());
        }
        m_glyphsCoords[i] = glyphRect;
        m_glyphsTexCoords[i] = textureRect;
    }

    // Recorded once the rects are complete; onGeometryChange() relies on them matching this rect.
    // The paddings must stay in the order it uses: top, right, bottom, left.
    m_lastRect = rect;
    m_lastPadding = {getPaddingTop(), right, getPaddingBottom(), left};
    // Called after all results are stored, so a handler that sets the offset again starts from a
    // finished layout.
    if (areaChanged)
        onTextAreaUpdate(m_textVirtualOffset, m_textVirtualSize, m_textTotalSize);
    g_ui.notifyUiChanged();
}

// The offset isn't limited to the text's size; update() merely zeroes an axis where the text fits.
// Passing false keeps the view from jumping back to the cursor.
void UITextEdit::setTextVirtualOffset(const Point& offset)
{
    m_textVirtualOffset = offset;
    update(false);
}

void UITextEdit::onTextAreaUpdate(const Point& offset, const Size& visibleSize, const Size& totalSize)
{
    callLuaField<void>("onTextAreaUpdate", offset, visibleSize, totalSize);
}

// Compares with the rect of the last finished layout, not with oldRect, which may never have been
// laid out.
void UITextEdit::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    // Padding is compared as well, since it can shift or cut the text while the widget's size
    // stays the same.
    const std::array<int, 4> padding{getPaddingTop(), getPaddingRight(), getPaddingBottom(), getPaddingLeft()};
    if (m_lastRect.isValid() && newRect.size() == m_lastRect.size() && padding == m_lastPadding) {
        // A pure move: the glyphs move with the widget, laid out as they were.
        const Point delta = newRect.topLeft() - m_lastRect.topLeft();
        if (delta != Point()) {
            for (Rect& glyphRect : m_glyphsCoords)
                glyphRect.translate(delta);
            m_drawArea.translate(delta);
            // Must follow the glyphs, or the next move would add this delta a second time.
            m_lastRect.translate(delta);
            m_glyphsMustRecache = true;
            g_ui.notifyUiChanged();
        }
    } else {
        update(true);
    }
    UIWidget::onGeometryChange(oldRect, newRect);
}

// Hit tests

int UITextEdit::getTextPos(const Point& point) const
{
    const BitmapFontPtr& font = getFontPtr();
    const Size spacing = font ? font->getGlyphSpacing() : Size(0, 0);
    const int yOffset = font ? font->getYOffset() : 0;
    const int count = visibleGlyphCount();

    // With text but no shown glyph these values still decide: a point with negative y gives 0, any
    // other gives the text's length.
    int firstTop = 0, lastBottom = -1;
    bool anyRect = false;
    int glyph = -1, candidate = -1;
    for (int i = 0; i < count; ++i) {
        const Rect& r = m_glyphsCoords[size_t(i)];
        if (!r.isValid())
            continue;
        if (!anyRect) {
            firstTop = r.top();
            anyRect = true;
        }
        lastBottom = r.bottom();
        // Reaches up and to the left over the spacing, so a point in the gap before a glyph counts
        // as that glyph.
        const Rect hit(Point(r.left() - 1 - spacing.width(), r.top() - yOffset - spacing.height()), r.bottomRight());
        if (hit.contains(point)) {
            glyph = i;
            break;
        }
        if (point.y >= hit.top() && point.y <= hit.bottom()) {
            // On this glyph's line: left of it is before it, right of it after it.
            if (point.x <= hit.left()) {
                glyph = i;
                break;
            }
            // Keeps being overwritten along the line, so a point beyond the line's end gets the
            // position after its last shown glyph.
            if (point.x >= r.right())
                candidate = i + 1;
        }
    }
    if (glyph < 0)
        glyph = candidate;

    const int length = textLength();
    // Above the first shown glyph means the start of the text and below the last one its end, also
    // when the text is scrolled. An empty text skips this and ends in -1.
    if (length > 0) {
        if (point.y < firstTop)
            return 0;
        if (point.y > lastBottom)
            return length;
    }
    if (glyph < 0)
        return -1;
    // The glyph may be one that wrapping added, or one past the last. The next glyph with a text
    // position answers, and if there is none, the end of the text.
    for (size_t i = size_t(glyph); i < m_glyphTextPositions.size(); ++i)
        if (m_glyphTextPositions[i] >= 0)
            return std::min(m_glyphTextPositions[i], length);
    return length;
}

// Stricter than getTextPos(): the point must lie on a glyph or on the spacing to its right or
// below it, and a miss gives -1 instead of the nearest position.
int UITextEdit::getGlyphTextPos(const Point& point) const
{
    const BitmapFontPtr& font = getFontPtr();
    const Size spacing = font ? font->getGlyphSpacing() : Size(0, 0);
    const int count = visibleGlyphCount();
    int pos = -1;
    for (int i = 0; i < count; ++i) {
        // A glyph that wrapping added stands for the text position before it.
        if (m_glyphTextPositions[size_t(i)] >= 0)
            pos = m_glyphTextPositions[size_t(i)];
        const Rect& r = m_glyphsCoords[size_t(i)];
        if (r.isValid() &&
            Rect(r.topLeft(), Point(r.right() + spacing.width(), r.bottom() + spacing.height())).contains(point))
            return pos;
    }
    return -1;
}

std::optional<TextMarkupSpan> UITextEdit::getMarkupAt(const Point& point) const
{
    const std::vector<TextMarkupSpan>& spans = getTextSpans();
    if (spans.empty())
        return std::nullopt;
    // A point beside the text gives -1 here, so empty space at the end of a line doesn't hit the
    // markup next to it.
    const int pos = getGlyphTextPos(point);
    if (pos < 0)
        return std::nullopt;
    if (const TextMarkupSpan* span = findTextMarkupSpanAt(spans, pos))
        return *span;
    return std::nullopt;
}

// Drawing

void UITextEdit::drawSelf(Fw::DrawPane drawPane)
{
    if (!(drawPane & Fw::ForegroundPane))
        return;
    const Rect& rect = getRect();
    drawBackground(rect);
    drawBorder(rect);
    drawImage(rect);
    drawIcon(rect);

    // Held while it draws, whatever changes the font meanwhile.
    const BitmapFontPtr font = getFontPtr();
    Painter* painter = g_painter;
    if (!painter || !font || !font->getTexture())
        return;
    const int count = visibleGlyphCount();

    // The placeholder is drawn straight from the font, without the glyph buffers, and the return
    // leaves out selection and cursor.
    if (getText().empty() && !m_placeholder.empty() && !isFocused()) {
        Rect target = getPaddingRect();
        target.translate(getTextOffset());
        if (target.isValid()) {
            painter->setColor(m_placeholderColor);
            font->drawText(m_placeholder, target, getTextAlign());
        }
        painter->setColor(Color::white);
        return;
    }

    const TexturePtr& texture = font->getTexture();
    const std::vector<TextMarkupSpan>& spans = getTextSpans();
    // Must come before the draws below, because the first call creates both buffers.
    const bool rebuilt = rebuildGlyphCoords(count);
    const Color& color = getColor();
    if (!spans.empty()) {
        // Span colors are already stored per glyph in the buffer, so the painter is set to white.
        painter->setColor(Color::white);
        painter->drawTextureCoords(*m_glyphsTextCoordsBuffer, texture);
    } else if (color.rByte() || color.gByte() || color.bByte() || color.aByte()) {
        // A color is skipped when all four channels are zero; opaque black has alpha and is drawn.
        painter->setColor(color);
        painter->drawTextureCoords(*m_glyphsTextCoordsBuffer, texture);
    }

    if (hasSelection()) {
        // The selection buffer is refilled only together with the text buffer, so code that
        // changes the selection has to set m_glyphsMustRecache.
        if (rebuilt) {
            m_glyphsSelectCoordsBuffer->clear();
            // The end is exclusive. Both ends come from getGlyphIndex(), which is at most the
            // visible count, so the loop stays within the arrays.
            const int last = getGlyphIndex(m_selectionEnd);
            for (int i = getGlyphIndex(m_selectionStart); i < last; ++i)
                if (m_glyphsCoords[size_t(i)].isValid())
                    m_glyphsSelectCoordsBuffer->addRect(m_glyphsCoords[size_t(i)], m_glyphsTexCoords[size_t(i)]);
        }
        // The background covers the normal glyphs, so the selected ones are drawn once more on top
        // of it.
        painter->setColor(m_selectionBackgroundColor);
        painter->drawFillCoords(*m_glyphsSelectCoordsBuffer);
        painter->setColor(m_selectionColor);
        painter->drawTextureCoords(*m_glyphsSelectCoordsBuffer, texture);
    }

    drawCursor(*font, count);
    painter->setColor(Color::white);
}

// Refills the text buffer when needed and returns whether it did. Plain text takes its color from
// the painter, so a new color needs no refill; with spans the colors are in the buffer, and a
// changed text color forces one.
bool UITextEdit::rebuildGlyphCoords(int count)
{
    if (!m_glyphsTextCoordsBuffer) {
        m_glyphsTextCoordsBuffer = std::make_unique<CoordsBuffer>();
        m_glyphsTextCoordsBuffer->enableHardwareCaching(HardwareBuffer::DynamicDraw);
        m_glyphsSelectCoordsBuffer = std::make_unique<CoordsBuffer>();
        m_glyphsSelectCoordsBuffer->enableHardwareCaching(HardwareBuffer::DynamicDraw);
    }
    const std::vector<TextMarkupSpan>& spans = getTextSpans();
    const Color& color = getColor();
    if (!m_glyphsMustRecache && (spans.empty() || color == m_lastTextColor))
        return false;

    m_glyphsMustRecache = false;
    CoordsBuffer& coords = *m_glyphsTextCoordsBuffer;
    coords.clear();
    // Glyphs that are not drawn, or have nothing in the font to draw, add no quad.
    const auto drawn = [this](int i) {
        return m_glyphsCoords[size_t(i)].isValid() && m_glyphsTexCoords[size_t(i)].isValid();
    };
    if (spans.empty()) {
        for (int i = 0; i < count; ++i)
            if (drawn(i))
                coords.addRect(m_glyphsCoords[size_t(i)], m_glyphsTexCoords[size_t(i)]);
        return true;
    }
    m_lastTextColor = color;
    std::vector<uint32_t> colors;
    // Spans are in text positions, so the glyph map is passed along to color displayed glyphs,
    // wrapped ones included.
    TextMarkup::applySpanColors(spans, count, &m_glyphTextPositions, color, colors);
    for (int i = 0; i < count; ++i)
        if (drawn(i))
            coords.addRect(m_glyphsCoords[size_t(i)], m_glyphsTexCoords[size_t(i)], colors[size_t(i)]);
    return true;
}

// The blink is advanced by drawing itself: m_cursorTicks is moved here, and a long pause between
// draws costs a single restart.
void UITextEdit::drawCursor(const BitmapFont& font, int count)
{
    if (!isExplicitlyEnabled() || !isActive() || !m_cursorVisible || !m_cursorInRange || m_cursorPos < 0)
        return;
    const int64_t now = g_clock.millis();
    const int64_t elapsed = now - m_cursorTicks;
    if (elapsed > kBlinkPeriodMillis) {
        m_cursorTicks = now;
        return;
    }
    if (elapsed >= kCursorShownMillis)
        return;

    const int glyph = getGlyphIndex(m_cursorPos - 1);
    // Position 0 is ruled out explicitly, because getGlyphIndex(-1) answers 0, a real glyph.
    // Without a shown glyph before it, the cursor stands at the padded top left corner.
    const bool atGlyph = m_cursorPos > 0 && glyph < count && m_glyphsCoords[size_t(glyph)].isValid();
    const Rect& rect = getRect();
    const Point at = atGlyph ? Point(m_glyphsCoords[size_t(glyph)].right(), m_glyphsCoords[size_t(glyph)].top())
                             : Point(rect.left() + getPaddingLeft(), rect.top() + getPaddingTop());
    const bool inSelection = hasSelection() && m_selectionStart <= m_cursorPos && m_cursorPos <= m_selectionEnd;
    g_painter->setColor(inSelection ? m_selectionColor : getColor());
    // Corners are inclusive: equal x values make a line one pixel wide, and the -1 makes it
    // exactly one glyph high.
    g_painter->drawFilledRect(Rect(at, Point(at.x, at.y + font.getGlyphHeight() - 1)));
}
