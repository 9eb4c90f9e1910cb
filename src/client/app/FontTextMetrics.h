#pragma once

#include "client/world/WorldSeams.h"

/// Measures and wraps the world's texts with the loaded bitmap fonts: the named font when it exists,
/// else the default one, else the fixed-width stand-in (no font is loaded before the modules run).
class FontTextMetrics : public TextMetrics
{
public:
    std::string wrapText(const std::string& text, const std::string& font, int maxWidth) const override;
    Size textSize(const std::string& text, const std::string& font) const override;

private:
    FixedWidthTextMetrics m_fallback;
};
