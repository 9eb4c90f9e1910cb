/*
 * Turns text with braces into plain text and a list of spans that give byte ranges a colour,
 * tooltip, link or keyword. The parser copies what lies outside closed braces and hands each
 * pair's body to the span parser, which peels prefixes off the front and appends the rest to the
 * same output string. Span indexes therefore count bytes of the plain text, not of the markup.
 * Lookup and colouring rely on the spans being sorted and apart.
 */
#include "framework/text/TextMarkup.h"

#include "framework/util/cast.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

struct NamedColor
{
    std::string_view name;
    Color color;
};

constexpr std::array<NamedColor, 6> kNamedColors{{
    {"red", Color(0xe5, 0x3d, 0x3d)},
    {"green", Color(0x64, 0xd3, 0x05)},
    {"blue", Color(0x3d, 0xa5, 0xe5)},
    {"purple", Color(0xd6, 0x96, 0xff)},
    {"orange", Color(0xff, 0xba, 0x40)},
    {"white", Color(0xff, 0xff, 0xff)},
}};

bool isHexDigit(char c)
{
    // Range tests also hold for negative char values, which std::isxdigit must not be given.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isNameChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

/// "#rrggbb:" or "#rrggbbaa:" at the front of `body`: the colour, and `body` moves past the colon.
bool readHexColor(std::string_view& body, Color& color)
{
    const size_t colon = body.find(':');
    // With '#' at index 0, six digits put the colon at 7 and eight put it at 9.
    if (colon != 7 && colon != 9)
        return false;
    const std::string_view hex = body.substr(1, colon - 1);
    if (!std::all_of(hex.begin(), hex.end(), isHexDigit))
        return false;
    // Parsed into a local, so a refused prefix leaves both `color` and `body` as they were.
    Color parsed;
    if (!stdext::cast<Color>(std::string(body.substr(0, colon)), parsed))
        return false;
    color = parsed;
    body.remove_prefix(colon + 1);
    return true;
}

/// "@name:" at the front of `body`.
bool readNamedColor(std::string_view& body, Color& color)
{
    const size_t colon = body.find(':');
    // A colon at index 1 would mean an empty name, so "@:" is not a prefix.
    if (colon == std::string_view::npos || colon < 2)
        return false;
    const std::string_view name = body.substr(1, colon - 1);
    if (!std::all_of(name.begin(), name.end(), isNameChar))
        return false;
    // An unknown name is still a valid prefix: it is consumed and gives the default colour, also
    // over a colour read earlier. Names are case-sensitive.
    color = TextMarkupSpan::kDefaultColor;
    for (const NamedColor& named : kNamedColors)
        if (named.name == name)
            color = named.color;
    body.remove_prefix(colon + 1);
    return true;
}

/// The bytes between a pair of braces: prefixes, then the visible text.
void parseSpanBody(std::string_view body, ParsedTextMarkup& out)
{
    // Colour prefixes may repeat, and the last one wins: "@red:@blue:x" gives a blue "x". A
    // malformed prefix ends the loop and stays visible, so "#zz:x" with nothing before it becomes
    // a keyword and text as a whole.
    TextMarkupSpan span;
    bool prefixRead = false;
    bool tooltipRead = false;
    while (!body.empty() && !tooltipRead) {
        if (body.front() == '#') {
            if (!readHexColor(body, span.color))
                break;
        } else if (body.front() == '@') {
            if (!readNamedColor(body, span.color))
                break;
        } else if (body.front() == '$') {
            // Up to the last colon, so that a tooltip may hold colons itself.
            const size_t colon = body.rfind(':');
            if (colon == std::string_view::npos)
                break;
            // "$a:b:c" gives the tooltip "a:b" and the text "c". Nothing after a tooltip is read
            // as a prefix, so colours must come before it.
            span.tooltip = std::string(body.substr(1, colon - 1));
            body.remove_prefix(colon + 1);
            tooltipRead = true;
        } else {
            break;
        }
        prefixRead = true;
    }

    // The link target is the visible text itself, without the '!'. After a tooltip, '!' is
    // ordinary text. A body with neither prefix nor link is its own keyword.
    if (!body.empty() && body.front() == '!' && !tooltipRead) {
        body.remove_prefix(1);
        span.link = std::string(body);
    } else if (!prefixRead) {
        span.keyword = std::string(body);
    }
    // Empty text makes no span, so "{}" vanishes and each stored span holds at least one byte.
    if (body.empty())
        return;
    span.start = static_cast<int>(out.text.size());
    out.text.append(body);
    span.end = static_cast<int>(out.text.size());
    out.spans.push_back(std::move(span));
}

} // namespace

ParsedTextMarkup parseTextMarkup(std::string_view text)
{
    ParsedTextMarkup out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find('{', pos);
        if (open == std::string_view::npos || open + 1 >= text.size())
            break;
        // Looking for either brace finds the innermost pair: "a{b{c}d" first copies "a{b", then
        // parses "c" as a span, and the text becomes "a{bcd".
        const size_t next = text.find_first_of("{}", open + 1);
        if (next == std::string_view::npos)
            break;
        if (text[next] == '{') {
            // The earlier brace was never closed: it stays a literal character.
            out.text.append(text.substr(pos, next - pos));
            pos = next;
            continue;
        }
        out.text.append(text.substr(pos, open - pos));
        parseSpanBody(text.substr(open + 1, next - open - 1), out);
        pos = next + 1;
    }
    if (pos < text.size())
        out.text.append(text.substr(pos));
    return out;
}

std::string stripTextMarkup(const std::string& text)
{
    return parseTextMarkup(text).text;
}

const TextMarkupSpan* findTextMarkupSpanAt(const std::vector<TextMarkupSpan>& spans, int index)
{
    // Finds the first span starting after `index`; only the one before it can hold the index. With
    // spans 3..7 and 10..12, index 8 picks the first and fails its end test, giving null. The
    // result points into `spans`.
    const auto after = std::upper_bound(spans.begin(), spans.end(), index,
                                        [](int value, const TextMarkupSpan& span) { return value < span.start; });
    if (after == spans.begin())
        return nullptr;
    const TextMarkupSpan& span = *std::prev(after);
    return index < span.end ? &span : nullptr;
}

namespace TextMarkup {

uint32_t packColor(const Color& color)
{
    // Widened before shifting, since 255 << 24 does not fit a signed int.
    const auto channel = [](float value) { return uint32_t(Color::toClampedByte(value)); };
    return channel(color.r()) | channel(color.g()) << 8 | channel(color.b()) << 16 | channel(color.a()) << 24;
}

void applySpanColors(const std::vector<TextMarkupSpan>& spans, int glyphCount, const std::vector<int>* glyphIndexes,
                     const Color& defaultColor, std::vector<uint32_t>& out)
{
    const int count = std::max(glyphCount, 0);
    out.resize(static_cast<size_t>(count));
    const uint32_t defaultPacked = packColor(defaultColor);
    // The cursor only moves forward, so glyphs and spans are walked together in one pass; a
    // decreasing index would miss spans already left behind.
    auto cursor = spans.begin();
    int previous = -1;
    for (int c = 0; c < count; ++c) {
        int source = c;
        if (glyphIndexes) {
            // A list shorter than the glyphs leaves the rest on the last byte seen.
            source = size_t(c) < glyphIndexes->size() ? (*glyphIndexes)[size_t(c)] : -1;
            // Indexes 0, 1, -1, 2 are read as 0, 1, 1, 2. A leading -1 stays -1, which lies in no
            // span and gets the default colour.
            if (source < 0)
                source = previous;
        }
        while (cursor != spans.end() && cursor->end <= source)
            ++cursor;
        out[size_t(c)] = cursor != spans.end() && cursor->start <= source ? packColor(cursor->color) : defaultPacked;
        previous = source;
    }
}

} // namespace TextMarkup
