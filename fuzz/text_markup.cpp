// Marked-up widget text as scripts and servers hand it over: parse it, check the spans against the plain
// text, look every index up, colour the glyphs and strip it again.

#include "framework/text/TextMarkup.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ParsedTextMarkup parsed = parseTextMarkup(text);
    if (parsed.text.size() > text.size())
        std::abort(); // markup only ever removes bytes

    int previousEnd = 0;
    for (const TextMarkupSpan& span : parsed.spans) {
        if (span.start < previousEnd || span.end <= span.start || span.end > int(parsed.text.size()))
            std::abort(); // spans are sorted, disjoint, not empty and inside the text
        previousEnd = span.end;
    }
    for (int index = -1; index <= int(parsed.text.size()); ++index) {
        const TextMarkupSpan* span = findTextMarkupSpanAt(parsed.spans, index);
        if (span && (index < span->start || index >= span->end))
            std::abort();
    }

    std::vector<uint32_t> colors;
    TextMarkup::applySpanColors(parsed.spans, int(parsed.text.size()), nullptr, Color::white, colors);
    if (colors.size() != parsed.text.size())
        std::abort();
    // A glyph list as wrapping makes it: every source index, with inserted bytes marked -1.
    std::vector<int> indexes;
    for (int i = 0; i < int(parsed.text.size()); ++i) {
        indexes.push_back(i);
        if (i % 7 == 3)
            indexes.push_back(-1);
    }
    TextMarkup::applySpanColors(parsed.spans, int(indexes.size()), &indexes, Color::black, colors);

    if (stripTextMarkup(std::string(text)) != parsed.text)
        std::abort();
    return 0;
}
