/*
 * Keeps the loaded fonts in a list searched by name, next to a default font that stands in when a
 * name is missing. Fonts enter through `importFont`, and each operation that may change the list
 * or the default raises the generation, which tells callers to look up their fonts again.
 */
#include "framework/graphics/FontManager.h"

#include "framework/core/Logger.h"
#include "framework/markup/QvMLDocument.h"
#include "framework/resources/ResourceManager.h"

#include <algorithm>
#include <exception>

FontManager g_fonts;

namespace {

BitmapFontPtr makeEmptyFont()
{
    return std::make_shared<BitmapFont>("emptyfont");
}

} // namespace

FontManager::FontManager() : m_defaultFont(makeEmptyFont()) {}

bool FontManager::importFont(const std::string& file)
{
    const std::string path = g_resources.guessFilePath(file, "qvfont");
    // Counted before the attempt: a failed load may already have dropped the font it replaces.
    ++m_generation;
    try {
        const QvMLDocumentPtr document = QvMLDocument::parse(path);
        const QvMLNodePtr fontNode = document->at("Font");
        const std::string name = fontNode->at("name")->value();

        // Runs before the new font loads, so if `load` throws, the old font of this name is gone
        // from the list as well.
        std::erase_if(m_fonts, [&](const BitmapFontPtr& font) { return font->getName() == name; });

        auto font = std::make_shared<BitmapFont>(name);
        font->load(fontNode);
        // Reached only after a successful load, so a font that failed halfway is never listed.
        m_fonts.push_back(font);

        const QvMLNodePtr makeDefault = fontNode->get("default");
        // The constructor already supplies an empty default, so a font without the mark takes over
        // only after `terminate` has dropped it.
        if (!m_defaultFont || (makeDefault && makeDefault->value<bool>()))
            m_defaultFont = font;
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Unable to load font from file '{}': {}", path, e.what());
        return false;
    }
}

bool FontManager::fontExists(const std::string& name) const
{
    return std::any_of(m_fonts.begin(), m_fonts.end(),
                       [&](const BitmapFontPtr& font) { return font->getName() == name; });
}

BitmapFontPtr FontManager::getFont(const std::string& name) const
{
    for (const BitmapFontPtr& font : m_fonts)
        if (font->getName() == name)
            return font;
    g_logger.error("font '{}' not found", name);
    return m_defaultFont;
}

BitmapFontPtr FontManager::findFontOrDefault(const std::string& name) const
{
    for (const BitmapFontPtr& font : m_fonts)
        if (font->getName() == name)
            return font;
    return m_defaultFont;
}

void FontManager::setDefaultFont(const std::string& name)
{
    // An unknown name is logged by `getFont` and leaves the current default in place.
    m_defaultFont = getFont(name);
    ++m_generation;
}

void FontManager::clearFonts()
{
    m_fonts.clear();
    // Unlike `terminate`, this leaves a usable default behind, so lookups still answer with a
    // font.
    m_defaultFont = makeEmptyFont();
    ++m_generation;
}

void FontManager::terminate()
{
    m_fonts.clear();
    m_defaultFont.reset();
    ++m_generation;
}
