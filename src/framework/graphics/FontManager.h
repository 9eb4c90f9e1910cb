#pragma once

#include "framework/graphics/BitmapFont.h"

#include <cstdint>
#include <string>
#include <vector>

/// The loaded bitmap fonts by name and the default font (`g_fonts`).
class FontManager
{
public:
    /// Starts with an empty default font that draws nothing.
    FontManager();

    /// Loads a font description (".qvfont" guessed); false, logged, on any failure. A loaded font of
    /// the same name is replaced.
    bool importFont(const std::string& file);
    bool fontExists(const std::string& name) const;
    /// The first font of that name; else logs and answers the default font.
    BitmapFontPtr getFont(const std::string& name) const;
    /// The first font of that name, else the default font, without a log line: for callers that ask
    /// every frame.
    BitmapFontPtr findFontOrDefault(const std::string& name) const;
    const BitmapFontPtr& getDefaultFont() const { return m_defaultFont; }
    void setDefaultFont(const std::string& name);
    void clearFonts();
    /// Drops every font, the default one too.
    void terminate();

    const std::vector<BitmapFontPtr>& getFonts() const { return m_fonts; }
    /// Changes whenever the loaded fonts or the default font may have changed (never 0), so that a
    /// caller that asks every frame can keep its answer until then.
    uint64_t getGeneration() const { return m_generation; }

private:
    std::vector<BitmapFontPtr> m_fonts;
    BitmapFontPtr m_defaultFont;
    uint64_t m_generation = 1;
};

extern FontManager g_fonts;
