// The text keys and fields: the text, its markup spans, the drawn (wrapped) text, alignment, font
// and the widget size that follows the text; and its drawing from glyph quads kept until the screen
// rect, the text or (with spans) the colour changes.

#include "framework/ui/UIWidget.h"

#include "framework/graphics/BitmapFont.h"
#include "framework/graphics/CoordsBuffer.h"
#include "framework/graphics/FontManager.h"
#include "framework/graphics/Painter.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIStyleKeys.h"
#include "framework/ui/UIStyleValues.h"
#include "framework/ui/UITranslator.h"
#include "framework/ui/UIWidgetDrawing.h"
#include "framework/ui/UIWidgetTextCoords.h"
#include "framework/util/string.h"

namespace {

bool sameSpans(const std::vector<TextMarkupSpan>& a, const std::vector<TextMarkupSpan>& b)
{
    // Both ends are given for each list, so lists of different lengths compare unequal instead of
    // being read past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TextMarkupSpan& x, const TextMarkupSpan& y) {
        return x.start == y.start && x.end == y.end && x.color == y.color && x.tooltip == y.tooltip &&
               x.link == y.link && x.keyword == y.keyword;
    });
}

} // namespace

void UIWidget::parseTextStyle(const QvMLNodePtr& styleNode)
{
    // Keys are applied in the order of the node, each through its setter. Markup or upper case
    // coming after the text still takes effect, because those setters pass the text through
    // setText again.
    forEachStyleChild(*styleNode, [this](const QvMLNodePtr& node) {
        switch (findStyleKey(*node)) {
        case StyleKey::Text:
            setText(node->value<std::string>());
            break;
        case StyleKey::TextAlign:
            setTextAlign(styleAlignment(*node));
            break;
        case StyleKey::TextOffset:
            setTextOffset(styleValue<Point>(*node));
            break;
        case StyleKey::TextWrap:
            setTextWrap(styleValue<bool>(*node));
            break;
        case StyleKey::TextAutoResize:
            setTextAutoResize(styleValue<bool>(*node));
            break;
        case StyleKey::TextHorizontalAutoResize:
            setTextHorizontalAutoResize(styleValue<bool>(*node));
            break;
        case StyleKey::TextVerticalAutoResize:
            setTextVerticalAutoResize(styleValue<bool>(*node));
            break;
        case StyleKey::TextOnlyUpperCase:
            setTextOnlyUpperCase(styleValue<bool>(*node));
            break;
        case StyleKey::Font:
            setFont(node->value<std::string>());
            break;
        case StyleKey::TextMarkup:
            setTextMarkup(styleValue<bool>(*node));
            break;
        default:
            break;
        }
    });
}

// Spans are stored before the text, because the updateText that storeText calls reads them. Upper
// case is applied after parsing, so the markup itself is not altered.
void UIWidget::setText(std::string text, bool dontFireLuaCall)
{
    bool spansChanged = false;
    if (m_textMarkup) {
        ParsedTextMarkup parsed = parseTextMarkup(text);
        spansChanged = storeMarkup(std::move(text), std::move(parsed.spans));
        text = std::move(parsed.text);
    }
    if (m_textOnlyUpperCase)
        stdext::toupper(text);

    // When only the markup changed, such as a span's colour, the plain text is equal and storeText
    // does nothing; the update is then made here. No text change is reported in that case.
    if (!storeText(std::move(text), dontFireLuaCall) && spansChanged)
        updateText();
}

bool UIWidget::storeText(std::string text, bool dontFireLuaCall)
{
    if (text == m_text)
        return false;
    std::string oldText = std::move(m_text);
    m_text = std::move(text);
    // Runs before onTextChange, so handlers find the drawn text already renewed.
    updateText();
    if (!dontFireLuaCall)
        onTextChange(m_text, oldText);
    return true;
}

bool UIWidget::storeMarkup(std::string source, std::vector<TextMarkupSpan> spans)
{
    // Kept even when the spans are equal, since setTextOnlyUpperCase and setTextMarkup start again
    // from the source.
    m_markupSource = std::move(source);
    if (sameSpans(spans, m_textSpans))
        return false;
    m_textSpans = std::move(spans);
    return true;
}

void UIWidget::updateText()
{
    m_textWrapPositions.clear();
    // Wrapping needs a width and a font; without them the text is drawn as it stands. Wrap
    // positions are collected only when there are spans, whose colours must follow the wrapped
    // text.
    if (m_textWrap && m_rect.isValid() && m_font)
        m_drawText =
            m_font->wrapText(m_text, getWidth() - m_textOffset.x, m_textSpans.empty() ? nullptr : &m_textWrapPositions);
    else
        m_drawText = m_text;

    // A valid rect that follows the text in neither direction keeps its size, and without a font
    // nothing can be measured. The glyphs must still be rebuilt.
    if ((m_rect.isValid() && !m_textHorizontalAutoResize && !m_textVerticalAutoResize) || !m_font) {
        m_textMustRecache = true;
        return;
    }

    const Size textSize = m_font->calculateTextRectSize(m_drawText);
    // Summed in 64 bits so that large paddings or offsets cannot overflow before clamping. A text
    // 50 wide with padding 4 on both sides and offset 2 wants 60.
    const int64_t wantedWidth = int64_t(textSize.width()) + m_padding.left + m_padding.right + m_textOffset.x;
    const int64_t wantedHeight = int64_t(textSize.height()) + m_textOffset.y + m_padding.bottom + m_padding.top;
    // With wrap on, a positive width stays: the text wraps to it.
    const int64_t width = getWidth() > 0 && !(m_textHorizontalAutoResize && !m_textWrap) ? getWidth() : wantedWidth;
    // A height of 30 stays 30 unless vertical auto-resize is on; a height of 0 always takes the
    // wanted one.
    const int64_t height = getHeight() > 0 && !m_textVerticalAutoResize ? getHeight() : wantedHeight;
    setSize(Size(clampUiCoordinate(width), clampUiCoordinate(height)));
    m_textMustRecache = true;
}

void UIWidget::onTextChange(const std::string& text, const std::string& oldText)
{
    g_ui.notifyUiChanged();
    callLuaField<void>("onTextChange", text, oldText);
}

void UIWidget::onFontChange(const std::string& font)
{
    callLuaField<void>("onFontChange", font);
}

void UIWidget::setTextAlign(Fw::AlignmentFlag align)
{
    m_textAlign = align;
    touchPlacement();
    updateText();
}

void UIWidget::setTextOffset(const Point& offset)
{
    m_textOffset = Point(clampUiCoordinate(offset.x), clampUiCoordinate(offset.y));
    updateText();
}

void UIWidget::setTextWrap(bool wrap)
{
    m_textWrap = wrap;
    updateText();
}

void UIWidget::setTextAutoResize(bool autoResize)
{
    m_textHorizontalAutoResize = m_textVerticalAutoResize = autoResize;
    updateText();
}

void UIWidget::setTextHorizontalAutoResize(bool autoResize)
{
    m_textHorizontalAutoResize = autoResize;
    updateText();
}

void UIWidget::setTextVerticalAutoResize(bool autoResize)
{
    m_textVerticalAutoResize = autoResize;
    updateText();
}

void UIWidget::setTextOnlyUpperCase(bool onlyUpperCase)
{
    m_textOnlyUpperCase = onlyUpperCase;
    // With markup the source is parsed again, as m_text no longer holds the tags.
    setText(m_textMarkup ? m_markupSource : m_text);
}

void UIWidget::setFont(const std::string& fontName)
{
    m_font = g_fonts.getFont(fontName);
    updateText();
    onFontChange(fontName);
}

void UIWidget::setTextMarkup(bool markup)
{
    if (markup == m_textMarkup)
        return;
    // Taken before the fields are cleared. Turning markup on treats the present text as source;
    // turning it off shows the source with its tags as plain text.
    std::string source = m_textMarkup ? m_markupSource : m_text;
    m_textMarkup = markup;
    m_markupSource.clear();
    // With markup off, setText does not touch the spans, so old ones would go on colouring the
    // plain text.
    m_textSpans.clear();
    setText(std::move(source));
}

void UIWidget::resizeToText()
{
    if (!m_font)
        return;
    // Measures the drawn text, already wrapped, and sets both dimensions whatever the present size
    // and the auto-resize flags, unlike updateText.
    const Size textSize = m_font->calculateTextRectSize(m_drawText);
    setSize(Size(clampUiCoordinate(int64_t(textSize.width()) + m_padding.left + m_padding.right + m_textOffset.x),
                 clampUiCoordinate(int64_t(textSize.height()) + m_textOffset.y + m_padding.bottom + m_padding.top)));
}

std::string UIWidget::getFont() const
{
    return m_font ? m_font->getName() : std::string();
}

Size UIWidget::getTextSize() const
{
    return m_font ? m_font->calculateTextRectSize(m_drawText) : Size();
}

void UIWidget::drawText(const Rect& screenRect)
{
    // A transparent widget colour hides plain text only; spans can bring colours of their own.
    if (m_drawText.empty() || (m_textSpans.empty() && m_color.a() <= 0.0f))
        return;
    // Held while it draws, whatever changes the font meanwhile.
    const BitmapFontPtr font = m_font;
    if (!font || !g_painter)
        return;

    // Made at the first draw, so a widget that never draws text carries no glyph buffer.
    if (!m_textCoords) {
        m_textCoords = std::make_unique<UIWidgetTextCoords>();
        m_textCoords->coords.enableHardwareCaching(HardwareBuffer::DynamicDraw);
    }
    CoordsBuffer& coords = m_textCoords->coords;
    // Span colours are baked into the glyphs; a plain text takes its colour at draw time.
    const bool cached = screenRect == m_textCoords->rect && !m_textMustRecache &&
                        (m_textSpans.empty() || m_color == m_textCoords->color);
    if (!cached) {
        // The flag, rect and colour are recorded together: they are what the next draw compares to
        // decide whether these glyphs still serve.
        m_textMustRecache = false;
        m_textCoords->rect = screenRect;
        m_textCoords->color = m_color;
        coords.clear();
        Rect textRect = screenRect;
        // The offset moves the text inside the rect: with left 100 and offset 5 it is laid out
        // from 105. updateText takes the same offset off the wrap width.
        textRect.setLeft(screenRect.left() + m_textOffset.x);
        textRect.setTop(screenRect.top() + m_textOffset.y);
        if (m_textSpans.empty()) {
            font->fillTextCoords(coords, m_drawText, textRect, m_textAlign);
        } else {
            std::vector<uint32_t> colors;
            TextMarkup::applySpanColors(m_textSpans, int(m_drawText.size()),
                                        m_textWrapPositions.empty() ? nullptr : &m_textWrapPositions, m_color, colors);
            font->fillTextCoords(coords, m_drawText, textRect, m_textAlign, &colors);
        }
    }

    // White leaves the colours baked into the glyphs as they are; the widget's colour would tint
    // them a second time.
    g_painter->setColor(m_textSpans.empty() ? m_color : Color::white);
    const TexturePtr& texture = font->getTexture();
    if (!texture)
        return;
    uidraw::drawCoords(coords, texture, m_textShader);
}
