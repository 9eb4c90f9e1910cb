#include "framework/graphics/CachedText.h"

#include "framework/core/const.h"
#include "framework/graphics/FontManager.h"
#include "framework/graphics/Painter.h"

CachedText::CachedText() : m_font(g_fonts.getDefaultFont()) {}

void CachedText::update()
{
    if (m_font)
        m_textSize = m_font->calculateTextRectSize(m_text);
    m_mustRecache = true;
}

void CachedText::wrapText(int maxWidth)
{
    if (!m_font)
        return;
    m_text = m_font->wrapText(m_text, maxWidth);
    update();
}

void CachedText::setFont(const BitmapFontPtr& font)
{
    m_font = font;
    update();
}

void CachedText::setText(const std::string& text)
{
    m_text = text;
    update();
}

void CachedText::draw(const Rect& rect)
{
    if (!m_font)
        return;
    if (m_mustRecache || rect.size() != m_cachedRect.size()) {
        m_mustRecache = false;
        m_cachedRect = rect;
        m_coords.clear();
        m_font->fillTextCoords(m_coords, m_text, rect, Fw::AlignCenter);
    } else if (rect != m_cachedRect) {
        // The glyphs are laid out and cut within the rectangle alone: moved with it, they are what a new
        // layout would give. A text over a creature moves every frame the creature or the camera walks.
        m_coords.translate(rect.topLeft() - m_cachedRect.topLeft());
        m_cachedRect = rect;
    }
    if (m_font->getTexture() && g_painter)
        g_painter->drawTextureCoords(m_coords, m_font->getTexture(), Painter::DrawMode_Triangles);
}
