#pragma once

#include "framework/graphics/BitmapFont.h"
#include "framework/graphics/CoordsBuffer.h"

#include <string>

/// A short text with its font whose glyph quads survive between frames: it is measured when the
/// text or font changes and laid out again only when that happens or the target rectangle changes its
/// size; a rectangle that only moves moves the quads.
class CachedText
{
public:
    /// Starts with the font manager's default font.
    CachedText();

    /// Draws the text centred in `rect`, tinted with the painter's colour.
    void draw(const Rect& rect);
    /// Wraps the text to `maxWidth` with the font's wrapping.
    void wrapText(int maxWidth);

    void setFont(const BitmapFontPtr& font);
    void setText(const std::string& text);
    const BitmapFontPtr& getFont() const { return m_font; }
    const std::string& getText() const { return m_text; }
    /// The text's extent in the font; (-1, -1) while there is no font.
    const Size& getTextSize() const { return m_textSize; }

private:
    void update();

    std::string m_text;
    Size m_textSize;
    bool m_mustRecache = true;
    CoordsBuffer m_coords;
    Rect m_cachedRect;
    BitmapFontPtr m_font;
};
