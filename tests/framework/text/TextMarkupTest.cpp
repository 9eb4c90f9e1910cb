/*
 * Checks how markup in braces becomes plain text plus spans that carry a colour, tooltip, link or
 * keyword, and how those spans are used afterwards. A table of inputs drives the parser tests, and
 * the remaining tests feed parsed spans to the index lookup and the glyph colouring. Span offsets
 * count bytes of the plain text, not of the markup, and the end is exclusive. The same offsets
 * therefore serve for parsing, lookup and colouring.
 */
#include "framework/text/TextMarkup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The range is half-open over the plain text: "{word}" gives 0 to 4, with neither brace counted.
// Strings left empty mean the span must not carry that property.
struct ExpectedSpan
{
    int start;
    int end;
    Color color;
    std::string tooltip;
    std::string link;
    std::string keyword;
};

// Spans are listed in the order they appear in the text, because the test compares them by
// position.
struct MarkupCase
{
    std::string input;
    std::string text;
    std::vector<ExpectedSpan> spans;
};

constexpr Color kDefault = TextMarkupSpan::kDefaultColor;

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MarkupCase. A failing case is then named by its input instead of a byte dump.
void PrintTo(const MarkupCase& markupCase, std::ostream* out)
{
    *out << '"' << markupCase.input << '"';
}

class TextMarkupParseTest : public ::testing::TestWithParam<MarkupCase>
{};

TEST_P(TextMarkupParseTest, GivesPlainTextAndSpans)
{
    const MarkupCase& expected = GetParam();
    const ParsedTextMarkup parsed = parseTextMarkup(expected.input);
    EXPECT_EQ(parsed.text, expected.text);
    // Must be an ASSERT: the loop indexes the expected spans with the parsed count and would read
    // past their end if the counts differed.
    ASSERT_EQ(parsed.spans.size(), expected.spans.size());
    for (size_t i = 0; i < parsed.spans.size(); ++i) {
        SCOPED_TRACE("span " + std::to_string(i));
        const TextMarkupSpan& span = parsed.spans[i];
        EXPECT_EQ(span.start, expected.spans[i].start);
        EXPECT_EQ(span.end, expected.spans[i].end);
        // Packed values are compared, so colours count as equal when their 8-bit channels agree.
        EXPECT_EQ(TextMarkup::packColor(span.color), TextMarkup::packColor(expected.spans[i].color));
        EXPECT_EQ(span.tooltip, expected.spans[i].tooltip);
        EXPECT_EQ(span.link, expected.spans[i].link);
        EXPECT_EQ(span.keyword, expected.spans[i].keyword);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TextMarkupParseTest,
    ::testing::Values(MarkupCase{"plain", "plain", {}},
                      MarkupCase{"{word}", "word", {{0, 4, kDefault, "", "", "word"}}},
                      MarkupCase{"{!target}", "target", {{0, 6, kDefault, "", "target", ""}}},
                      MarkupCase{"{#ff0000:text}", "text", {{0, 4, Color(255, 0, 0), "", "", ""}}},
                      MarkupCase{"{#ff000080:text}", "text", {{0, 4, Color(255, 0, 0, 128), "", "", ""}}},
                      MarkupCase{"{@green:text}", "text", {{0, 4, Color(0x64, 0xd3, 0x05), "", "", ""}}},
                      MarkupCase{"{$tip:text}", "text", {{0, 4, kDefault, "tip", "", ""}}},
                      MarkupCase{"{#ff0000:$tip:text}", "text", {{0, 4, Color(255, 0, 0), "tip", "", ""}}},
                      MarkupCase{"{@blue:!target}", "target", {{0, 6, Color(0x3d, 0xa5, 0xe5), "", "target", ""}}},
                      // Later colours override earlier ones.
                      MarkupCase{"{#ff0000:@orange:x}", "x", {{0, 1, Color(0xff, 0xba, 0x40), "", "", ""}}},
                      // An unclosed brace stays a literal character.
                      MarkupCase{"a{b", "a{b", {}}, MarkupCase{"a{b{c}d", "a{bcd", {{3, 4, kDefault, "", "", "c"}}},
                      MarkupCase{"end{", "end{", {}}, MarkupCase{"{}", "", {}}, MarkupCase{"{#ff0000:}", "", {}},
                      MarkupCase{"{!}", "", {}},
                      // Four hex digits are no colour: the whole body is a keyword and the text.
                      MarkupCase{"{#ff00:x}", "#ff00:x", {{0, 7, kDefault, "", "", "#ff00:x"}}},
                      MarkupCase{"{#gg0000:x}", "#gg0000:x", {{0, 9, kDefault, "", "", "#gg0000:x"}}},
                      // Names are case-sensitive; an unknown name takes the default colour and is no keyword.
                      MarkupCase{"{@Red:x}", "x", {{0, 1, kDefault, "", "", ""}}},
                      MarkupCase{"{@:x}", "@:x", {{0, 3, kDefault, "", "", "@:x"}}},
                      MarkupCase{"{@bad-name:x}", "@bad-name:x", {{0, 11, kDefault, "", "", "@bad-name:x"}}},
                      // The tooltip runs to the last colon; a link is read only without a tooltip.
                      MarkupCase{"{$a:b:c}", "c", {{0, 1, kDefault, "a:b", "", ""}}},
                      MarkupCase{"{$tip:!x}", "!x", {{0, 2, kDefault, "tip", "", ""}}},
                      MarkupCase{"{$notip}", "$notip", {{0, 6, kDefault, "", "", "$notip"}}},
                      // A prefix that fails after one that was read stays text, without a keyword.
                      MarkupCase{"{@red:#zz:x}", "#zz:x", {{0, 5, Color(0xe5, 0x3d, 0x3d), "", "", ""}}},
                      MarkupCase{"Hi {#ff0000:red} and {b}!",
                                 "Hi red and b!",
                                 {{3, 6, Color(255, 0, 0), "", "", ""}, {11, 12, kDefault, "", "", "b"}}}));

TEST(TextMarkupTest, StripKeepsOnlyThePlainText)
{
    EXPECT_EQ(stripTextMarkup("{@red:Warning}: {$hint:read} {!http://x}"), "Warning: read http://x");
}

TEST(TextMarkupTest, FindsTheSpanHoldingAnIndex)
{
    // "ab" [0, 2) and "cd" [2, 4) touch; "f" [5, 6) follows a plain byte.
    const ParsedTextMarkup parsed = parseTextMarkup("{ab}{cd}e{f}");
    ASSERT_EQ(parsed.spans.size(), 3u);
    // Pairs a byte index with the number of the span expected there. Index 2 is the end of "ab"
    // and the start of "cd", so it belongs to span 1; 4 is the plain "e", and -1 and 6 lie outside
    // the text.
    const std::vector<std::pair<int, std::optional<int>>> cases = {
        {-1, std::nullopt}, {0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, std::nullopt}, {5, 2}, {6, std::nullopt}};
    for (const auto& [index, span] : cases) {
        // The result points into the vector that was passed in, which is why it can be compared
        // with an element's address and why it is valid only as long as that vector is.
        const TextMarkupSpan* found = findTextMarkupSpanAt(parsed.spans, index);
        if (span)
            EXPECT_EQ(found, &parsed.spans[size_t(*span)]) << index;
        else
            EXPECT_EQ(found, nullptr) << index;
    }
    EXPECT_EQ(findTextMarkupSpanAt({}, 0), nullptr);
}

// Red takes the lowest byte and alpha the highest: (255, 128, 0, 64) becomes 40 00 80 ff from the
// top byte down. Float channels are clamped to 0..1 first, so 2.0 gives ff and -1.0 gives 00, and
// 0.5 rounds up to 80.
TEST(TextMarkupTest, PacksClampedChannelsRedFirst)
{
    EXPECT_EQ(TextMarkup::packColor(Color(255, 128, 0, 64)), 0x400080ffu);
    EXPECT_EQ(TextMarkup::packColor(Color(2.0f, -1.0f, 0.5f, 1.0f)), 0xff8000ffu);
}

TEST(TextMarkupTest, SpanColoursFollowTheGlyphIndexes)
{
    // "ab{#ff0000:cd}e": c and d red.
    const ParsedTextMarkup parsed = parseTextMarkup("ab{#ff0000:cd}e");
    const uint32_t red = TextMarkup::packColor(Color(255, 0, 0));
    const uint32_t white = TextMarkup::packColor(Color::white);

    std::vector<uint32_t> colors;
    // Without an index list, glyph i stands for byte i, so the span from 2 to 4 colours glyphs 2
    // and 3.
    TextMarkup::applySpanColors(parsed.spans, 5, nullptr, Color::white, colors);
    EXPECT_EQ(colors, (std::vector<uint32_t>{white, white, red, red, white}));

    // Bytes that wrapping inserted (-1) take the colour of the byte before them.
    const std::vector<int> indexes = {0, 1, -1, 2, -1, -1, 3, 4};
    // The first -1 follows byte 1 and stays white; the next two follow byte 2 and turn red. Byte 4
    // is past the span's end, so the last glyph is white again.
    TextMarkup::applySpanColors(parsed.spans, 8, &indexes, Color::white, colors);
    EXPECT_EQ(colors, (std::vector<uint32_t>{white, white, white, red, red, red, red, white}));

    // The output vector is reused on purpose: its eight old entries must give way to exactly two,
    // both in the base colour when there are no spans.
    TextMarkup::applySpanColors({}, 2, nullptr, Color(0, 0, 255), colors);
    EXPECT_EQ(colors, (std::vector<uint32_t>{0xffff0000u, 0xffff0000u}));
}

} // namespace
