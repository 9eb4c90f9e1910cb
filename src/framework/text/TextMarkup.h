#pragma once

#include "framework/util/color.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// A run of the plain text that came from one pair of braces.
struct TextMarkupSpan
{
    /// The colour of a span whose markup names none.
    static constexpr Color kDefaultColor{31, 159, 254, 255};

    int start = 0; ///< index of the first byte in the plain text
    int end = 0;   ///< one past the last byte
    Color color = kDefaultColor;
    std::string tooltip;
    std::string link;
    std::string keyword;
};

/// Spans never overlap and come in increasing order of `start`.
struct ParsedTextMarkup
{
    std::string text;
    std::vector<TextMarkupSpan> spans;
};

/// Splits marked-up text into plain text and spans. Never fails: anything that is not well-formed
/// markup stays in the text as it was written.
ParsedTextMarkup parseTextMarkup(std::string_view text);
/// The plain text of `parseTextMarkup`.
std::string stripTextMarkup(const std::string& text);
/// The span that holds the plain-text index, or null.
const TextMarkupSpan* findTextMarkupSpanAt(const std::vector<TextMarkupSpan>& spans, int index);

namespace TextMarkup {

/// R in the low byte, then G, B and A; each channel clamped to 0..1 and rounded.
uint32_t packColor(const Color& color);

/// One packed colour per glyph: the colour of the span its source byte lies in, else `defaultColor`.
/// `glyphIndexes` (may be null) maps each glyph to its source byte, -1 for a byte that wrapping added
/// (it takes the colour of the byte before it); the indexes must not decrease.
void applySpanColors(const std::vector<TextMarkupSpan>& spans, int glyphCount, const std::vector<int>* glyphIndexes,
                     const Color& defaultColor, std::vector<uint32_t>& out);

} // namespace TextMarkup
