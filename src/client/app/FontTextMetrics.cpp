#include "client/app/FontTextMetrics.h"

#include "framework/graphics/BitmapFont.h"
#include "framework/graphics/FontManager.h"

namespace {

// Looked up without `getFont`, which logs every miss: a bubble asks on every line it wraps.
BitmapFontPtr findFont(const std::string& name)
{
    if (!name.empty() && g_fonts.fontExists(name))
        return g_fonts.getFont(name);
    return g_fonts.getDefaultFont();
}

} // namespace

std::string FontTextMetrics::wrapText(const std::string& text, const std::string& font, int maxWidth) const
{
    if (const BitmapFontPtr found = findFont(font))
        return found->wrapText(text, maxWidth);
    return m_fallback.wrapText(text, font, maxWidth);
}

Size FontTextMetrics::textSize(const std::string& text, const std::string& font) const
{
    if (const BitmapFontPtr found = findFont(font))
        return found->calculateTextRectSize(text);
    return m_fallback.textSize(text, font);
}
