/*
 * Tests the string helpers with tables of inputs and exact results, mostly around empty arguments,
 * separators and non-ASCII bytes. Trimming, case mapping and replacing edit their argument in
 * place, so those tests work on copies or local strings. Bytes above 0x7F are treated as Latin-1,
 * one byte for each character, not as UTF-8.
 */
#include "framework/util/string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

namespace {

TEST(StringTest, PrefixAndSuffixTestsAreFalseForEmptyOrLongerArguments)
{
    struct Case
    {
        const char* text;
        // Tried both as a prefix and as a suffix of the same text.
        const char* affix;
        bool starts;
        bool ends;
    };
    const Case cases[] = {
        {"modules/x.lua", "modules", true, false},
        {"modules/x.lua", ".lua", false, true},
        {"abc", "abc", true, true},
        {"abc", "", false, false},
        {"", "", false, false},
        {"", "a", false, false},
        {"ab", "abc", false, false},
        {"abc", "B", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stdext::starts_with(c.text, c.affix), c.starts) << c.text << " / " << c.affix;
        EXPECT_EQ(stdext::ends_with(c.text, c.affix), c.ends) << c.text << " / " << c.affix;
    }
}

TEST(StringTest, TrimRemovesTheCLibrarySpacesOnBothEnds)
{
    const std::pair<std::string, std::string> cases[] = {
        {" \t\n\v\f\rword and word \r\n", "word and word"},
        {"   ", ""},
        {"", ""},
        {"x", "x"},
        {"\xa0x\xa0", "\xa0x\xa0"}, // no-break space is no C-library space
    };
    // Taken by value, since trim changes the string and the table is const.
    for (auto [text, expected] : cases) {
        stdext::trim(text);
        EXPECT_EQ(text, expected);
    }
}

TEST(StringTest, CaseMappingShiftsAsciiAndLatin1LettersBy32)
{
    // Bytes 0xC0 to 0xDF map to 0xE0 to 0xFF by adding 32, with no exception for non-letters: the
    // multiplication sign 0xD7 becomes the division sign 0xF7, and 0xDF becomes 0xFF. 0xBF lies
    // just below the range and stays. After upper-casing, both halves of the Latin-1 run are
    // therefore equal.
    std::string text = "Hello, World! \xc0\xc9\xd7\xdf\xe0\xe9\xf7\xff\xbf";
    stdext::tolower(text);
    EXPECT_EQ(text, "hello, world! \xe0\xe9\xf7\xff\xe0\xe9\xf7\xff\xbf");
    stdext::toupper(text);
    EXPECT_EQ(text, "HELLO, WORLD! \xc0\xc9\xd7\xdf\xc0\xc9\xd7\xdf\xbf");
    EXPECT_EQ(stdext::toupper('q'), 'Q');
    EXPECT_EQ(stdext::toupper('Q'), 'Q');
    EXPECT_EQ(stdext::toupper('\xe9'), '\xc9');
    EXPECT_EQ(stdext::toupper('1'), '1');
}

TEST(StringTest, UcwordsCapitalisesAfterBlanksOnly)
{
    // Only a space starts a new word here; the tab and the hyphen do not, so "man-made" keeps both
    // small letters. The second of two spaces does no harm, and the Latin-1 letter 0xE9 is
    // capitalised to 0xC9.
    std::string text = "the old\tman-made  \xe9l\xe9phant";
    stdext::ucwords(text);
    EXPECT_EQ(text, "The Old\tman-made  \xc9l\xe9phant");
    std::string empty;
    stdext::ucwords(empty);
    EXPECT_EQ(empty, "");
}

TEST(StringTest, SplitKeepsEmptyTokens)
{
    using Tokens = std::vector<std::string>;
    struct Case
    {
        const char* text;
        const char* separator;
        Tokens tokens;
    };
    // A text with n separators gives n + 1 tokens, so even an empty text gives one. Matches do not
    // overlap: "aaaa" holds "aa" twice, which leaves three empty tokens. A separator of several
    // characters must match whole, so the single colon in "two:three" splits nothing.
    const Case cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"", ",", {""}},
        {"a,", ",", {"a", ""}},
        {",a", ",", {"", "a"}},
        {"one::two:three", "::", {"one", "two:three"}},
        {"aaaa", "aa", {"", "", ""}},
        {"no separator", ";", {"no separator"}},
        {"a,b", "", {"a,b"}}, // an empty separator splits nothing instead of looping
    };
    for (const Case& c : cases)
        EXPECT_EQ(stdext::split(c.text, c.separator), c.tokens) << c.text;
}

TEST(StringTest, ReplaceAllContinuesAfterEachReplacement)
{
    struct Case
    {
        std::string text;
        const char* search;
        const char* replacement;
        const char* expected;
    };
    const Case cases[] = {
        {"a.b.c", ".", "/", "a/b/c"},
        {"aaa", "a", "aa", "aaaaaa"}, // replacement contains the search text: no endless loop
        {"xyz", "", "-", "xyz"},      // empty search text changes nothing
        {"abab", "ab", "", ""},
        {"aXbX", "X", "\\", "a\\b\\"},
    };
    // A copy of the row, because replace_all edits the text in place.
    for (Case c : cases) {
        stdext::replace_all(c.text, c.search, c.replacement);
        EXPECT_EQ(c.text, c.expected);
    }
}

TEST(StringTest, HexadecimalTextOfNumbers)
{
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0"},
        {10, "a"},
        {255, "ff"},
        {0x1000, "1000"},
        {0xDEADBEEFull, "deadbeef"},
        {UINT64_MAX, "ffffffffffffffff"},
    };
    for (const auto& [number, text] : cases) {
        EXPECT_EQ(stdext::dec_to_hex(number), text);
        // The same rows serve the way back, so both directions must agree over the full 64-bit
        // range.
        EXPECT_EQ(stdext::hex_to_dec(text), number);
    }
    EXPECT_EQ(stdext::hex_to_dec("FF00aa"), 0xFF00AAu);
    // Reading stops at the first character that is no hexadecimal digit and keeps what came
    // before. So "0x1f" gives 0, from the digit before the "x", and a leading blank gives 0 as
    // well.
    EXPECT_EQ(stdext::hex_to_dec("12g4"), 0x12u);
    EXPECT_EQ(stdext::hex_to_dec(""), 0u);
    EXPECT_EQ(stdext::hex_to_dec("xyz"), 0u);
    EXPECT_EQ(stdext::hex_to_dec(" 1"), 0u);
    EXPECT_EQ(stdext::hex_to_dec("0x1f"), 0u);
    EXPECT_EQ(stdext::hex_to_dec("1ffffffffffffffff"), UINT64_MAX);
}

TEST(StringTest, DateTimeStringHasTheFixedEnglishForm)
{
    const std::string text = stdext::date_time_string();
    // The current time is unknown to the test, so only the form is matched. Seconds may begin with
    // 6, which leaves room for a leap second.
    EXPECT_TRUE(std::regex_match(text, std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                                  "[0-3][0-9] [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9]")))
        << text;
}

} // namespace
