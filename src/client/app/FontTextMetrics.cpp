/*
 * Passes each request to a bitmap font looked up anew on every call, so a font loaded later is
 * used without this class being told.
 */
#include "client/app/FontTextMetrics.h"

#include "framework/graphics/BitmapFont.h"
#include "framework/graphics/FontManager.h"

std::string FontTextMetrics::wrapText(const std::string& text, const std::string& font, int maxWidth) const
{
    if (const BitmapFontPtr found = g_fonts.findFontOrDefault(font))
        return found->wrapText(text, maxWidth);
    // Reached only when not even a default font is found.
    return m_fallback.wrapText(text, font, maxWidth);
}

Size FontTextMetrics::textSize(const std::string& text, const std::string& font) const
{
    if (const BitmapFontPtr found = g_fonts.findFontOrDefault(font))
        return found->calculateTextRectSize(text);
    return m_fallback.textSize(text, font);
}
