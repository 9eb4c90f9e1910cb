/*
 * Holds the attached painter, text metrics and texture source as plain pointers, and measures text
 * by byte count when no metrics are attached. Wrapping and measuring walk a text through the same
 * line splitter, so they agree on where lines end.
 */
#include "client/world/WorldSeams.h"

#include <algorithm>

namespace {
WorldPainter* s_painter = nullptr;
const TextMetrics* s_metrics = nullptr;
TextureSource* s_textureSource = nullptr;
const FixedWidthTextMetrics s_fixedMetrics;

/// Splits at the first "\n" of `text` from `start`; the line excludes it.
std::string_view lineAt(std::string_view text, size_t start, size_t& next)
{
    const size_t end = text.find('\n', start);
    // Without a further line break, next lands one past the size, which ends the callers' loops; a
    // text ending in a break still yields a last empty line.
    next = end == std::string_view::npos ? text.size() + 1 : end + 1;
    return text.substr(start, (end == std::string_view::npos ? text.size() : end) - start);
}
} // namespace

std::string FixedWidthTextMetrics::wrapText(const std::string& text, const std::string&, int maxWidth) const
{
    // At least one byte per line, or the loop below would never advance. With glyphs 7 wide, 100
    // pixels give 14 bytes.
    const size_t perLine = std::max<size_t>(1, size_t(std::max(maxWidth, 0)) / size_t(m_glyphWidth));
    std::string out;
    out.reserve(text.size() + text.size() / perLine);
    size_t next = 0;
    for (size_t start = 0; start <= text.size(); start = next) {
        std::string_view line = lineAt(text, start, next);
        if (start > 0)
            out += '\n';
        // Greedy: break at the last space that keeps the line short enough, else mid-word.
        while (line.size() > perLine) {
            // The search includes index perLine: at 5 per line, "hello world" breaks at the space
            // at 5 into "hello" and "world". A space at index 0 doesn't count, as it would give an
            // empty line.
            size_t cut = line.rfind(' ', perLine);
            const bool atSpace = cut != std::string_view::npos && cut > 0;
            if (!atSpace)
                cut = perLine;
            out.append(line.substr(0, cut));
            out += '\n';
            line.remove_prefix(atSpace ? cut + 1 : cut);
        }
        out.append(line);
    }
    return out;
}

Size FixedWidthTextMetrics::textSize(const std::string& text, const std::string&) const
{
    // The loop would count an empty text as one line.
    if (text.empty())
        return {0, 0};
    size_t widest = 0;
    int lines = 0;
    size_t next = 0;
    for (size_t start = 0; start <= text.size(); start = next) {
        widest = std::max(widest, lineAt(text, start, next).size());
        ++lines;
    }
    return {int(widest) * m_glyphWidth, lines * m_lineHeight};
}

namespace world {

WorldPainter* painter()
{
    return s_painter;
}

void setPainter(WorldPainter* painter)
{
    s_painter = painter;
}

const TextMetrics& textMetrics()
{
    return s_metrics ? *s_metrics : s_fixedMetrics;
}

void setTextMetrics(const TextMetrics* metrics)
{
    s_metrics = metrics;
}

TextureSource* textureSource()
{
    return s_textureSource;
}

void setTextureSource(TextureSource* source)
{
    s_textureSource = source;
}

} // namespace world
