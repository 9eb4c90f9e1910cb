/*
 * Tests UTF-8 validation and the conversions between Latin-1, UTF-8 and UTF-16. The two targets
 * treat bad input differently: conversion to Latin-1 drops what it cannot hold, while conversion
 * between UTF-8 and UTF-16 puts U+FFFD in its place. Control characters get their own handling
 * too, so not every Latin-1 string survives a round trip. A zero ends the input for validation and
 * for the UTF-8 and UTF-16 conversions.
 */
#include "framework/util/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds strings from byte values, because a hexadecimal escape in a literal swallows any
// hexadecimal digits after it and a zero byte would cut the text short.
std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int value : values)
        text += char(value);
    return text;
}

TEST(UnicodeTest, ValidUtf8FollowsTheAcceptedTable)
{
    // The multi-byte rows sit at the edges of the permitted ranges: 0xED 0x9F 0xBF is U+D7FF, the
    // last code point before the surrogates, and 0xF4 0x8F 0xBF 0xBF is U+10FFFF. Tab, carriage
    // return and line feed pass, but the other control characters tried here fail although they
    // are well-formed UTF-8.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain text\twith\r\nbreaks", true},
        {bytes({0xC2, 0x80}), true},
        {bytes({0xDF, 0xBF}), true},
        {bytes({0xE0, 0xA0, 0x80}), true},
        {bytes({0xED, 0x9F, 0xBF}), true},
        {bytes({0xEF, 0xBF, 0xBD}), true}, // U+FFFD itself
        {bytes({0xF0, 0x90, 0x80, 0x80}), true},
        {bytes({0xF4, 0x8F, 0xBF, 0xBF}), true},
        {bytes({'o', 'k', 0x00, 0xFF}), true}, // only the bytes before the first zero count
        {bytes({0xC0, 0x80}), false},          // overlong
        {bytes({0xC1, 0xBF}), false},
        {bytes({0xE0, 0x9F, 0xBF}), false}, // overlong
        {bytes({0xED, 0xA0, 0x80}), false}, // surrogate
        {bytes({0xF0, 0x8F, 0xBF, 0xBF}), false},
        {bytes({0xF4, 0x90, 0x80, 0x80}), false}, // above U+10FFFF
        {bytes({0xF5, 0x80, 0x80, 0x80}), false},
        {bytes({0x80}), false},
        {bytes({0xC3}), false}, // cut off by the end
        {bytes({0xE2, 0x82}), false},
        {bytes({0xC3, 0x41}), false},
        {bytes({0x01}), false},
        {bytes({0x1B}), false},
        {bytes({0x7F}), false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(stdext::is_valid_utf8(text), valid) << ::testing::PrintToString(text);
}

TEST(UnicodeTest, Latin1ToUtf8)
{
    EXPECT_EQ(stdext::latin1_to_utf8("Caf\xe9"), "Caf\xc3\xa9");
    EXPECT_EQ(stdext::latin1_to_utf8("\x7f"), "\x7f");
    // Control bytes other than tab, line feed and carriage return are moved up by 0x80: 0x01
    // becomes U+0081, encoded as 0xC2 0x81, and zero becomes U+0080.
    EXPECT_EQ(stdext::latin1_to_utf8("\x01"), bytes({0xC2, 0x81}));
    // The explicit length is needed, as a literal "\0" would arrive as an empty string.
    EXPECT_EQ(stdext::latin1_to_utf8(std::string(1, '\0')), bytes({0xC2, 0x80}));
    EXPECT_EQ(stdext::latin1_to_utf8("\t\n\r"), "\t\n\r");
    EXPECT_EQ(stdext::latin1_to_utf8("\x80\xa0\xbf\xc0\xff"),
              bytes({0xC2, 0x80, 0xC2, 0xA0, 0xC2, 0xBF, 0xC3, 0x80, 0xC3, 0xBF}));
}

TEST(UnicodeTest, Utf8ToLatin1DropsWhatLatin1CannotHold)
{
    // A two-byte sequence is decoded before it is judged: 0xC3 0xA9 gives 3 * 64 + 0x29 = 0xE9,
    // which fits. A character that does not fit vanishes with its whole sequence, leaving no
    // placeholder, and so does a sequence cut off by the end.
    const std::pair<std::string, std::string> cases[] = {
        {bytes({0xC3, 0xA9}), bytes({0xE9})},
        {bytes({0xE2, 0x82, 0xAC}), ""},                   // U+20AC
        {bytes({'a', 0xF0, 0x9F, 0x98, 0x80, 'b'}), "ab"}, // U+1F600
        {bytes({0xC2, 0xA0, 0xC2, 0xBF, 0xC3, 0xBF}), bytes({0xA0, 0xBF, 0xFF})},
        {bytes({0xC2, 0x85, 'x'}), "x"}, // U+0085 disappears
        {bytes({0xC4, 0x80, 'x'}), "x"}, // U+0100
        {bytes({0x01, 'x', 0x80}), "x"},
        {"tab\tok\r\n", "tab\tok\r\n"},
        {bytes({'a', 0xC3}), "a"}, // a pair cut off by the end
        {bytes({'a', 0xE2, 0x82}), "a"},
        {bytes({'a', 0xF0}), "a"},
    };
    for (const auto& [utf8, latin1] : cases)
        EXPECT_EQ(stdext::utf8_to_latin1(utf8), latin1) << ::testing::PrintToString(utf8);

    std::string all;
    // Starts at 0xA0 because 0x80 to 0x9F do not come back: 0x85 becomes U+0085, which the way
    // back drops.
    for (int c = 0xA0; c <= 0xFF; ++c)
        all += char(c);
    all += "printable ASCII ~";
    EXPECT_EQ(stdext::utf8_to_latin1(stdext::latin1_to_utf8(all)), all);
}

TEST(UnicodeTest, Utf8AndUtf16RoundTripIncludingSurrogatePairs)
{
    const std::string utf8 = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z";
    const std::u16string utf16 = u"a\u00e9\u20ac\U0001F600z";
    // Five characters take six units, since U+1F600 needs the surrogate pair 0xD83D 0xDE00.
    ASSERT_EQ(utf16.size(), 6u);
    EXPECT_EQ(stdext::utf8_to_utf16(utf8), utf16);
    EXPECT_EQ(stdext::utf16_to_utf8(utf16), utf8);
    EXPECT_EQ(stdext::utf8_to_utf16(""), u"");
    EXPECT_EQ(stdext::utf16_to_utf8(u""), "");
}

TEST(UnicodeTest, Utf16ConversionsStopAtZeroAndReplaceIllFormedInput)
{
    // The length of 5 carries the characters behind the zero into the string, so the conversion
    // itself has to stop there.
    EXPECT_EQ(stdext::utf8_to_utf16(std::string("ab\0cd", 5)), u"ab");
    EXPECT_EQ(stdext::utf16_to_utf8(std::u16string(u"ab\0cd", 5)), "ab");

    // A start that could still have become valid counts as one error, as in 0xE2 0x82. Where the
    // second byte is already impossible, as in 0xF4 0x90, each byte is replaced by itself.
    const std::pair<std::string, std::u16string> bad8[] = {
        {bytes({0xC0, 0x80}), u"\uFFFD\uFFFD"},
        {bytes({0xED, 0xA0, 0x80}), u"\uFFFD\uFFFD\uFFFD"},
        {bytes({0xE2, 0x82, 'x'}), u"\uFFFDx"}, // a cut sequence is one replacement
        {bytes({'a', 0xF0, 0x9F, 0x98}), u"a\uFFFD"},
        {bytes({0xFF, 'b'}), u"\uFFFDb"},
        {bytes({0xF4, 0x90, 0x80, 0x80}), u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& [utf8, utf16] : bad8)
        EXPECT_EQ(stdext::utf8_to_utf16(utf8), utf16) << ::testing::PrintToString(utf8);

    const std::string replacement = "\xef\xbf\xbd";
    const std::pair<std::u16string, std::string> bad16[] = {
        {std::u16string{char16_t(0xD83D)}, replacement},             // lone high surrogate
        {std::u16string{char16_t(0xDE00), u'x'}, replacement + "x"}, // lone low surrogate
        {std::u16string{char16_t(0xD83D), u'x', char16_t(0xDE00)}, replacement + "x" + replacement},
        {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, replacement + replacement}, // reversed pair
    };
    for (const auto& [utf16, utf8] : bad16)
        EXPECT_EQ(stdext::utf16_to_utf8(utf16), utf8);
}

TEST(UnicodeTest, Latin1AndUtf16GoThroughUtf8)
{
    EXPECT_EQ(stdext::latin1_to_utf16("Caf\xe9"), u"Caf\u00e9");
    EXPECT_EQ(stdext::utf16_to_latin1(u"Caf\u00e9 \u20ac"), "Caf\xe9 ");
    // The control byte was already moved to U+0081 on the way to UTF-8, and the second step keeps
    // it.
    EXPECT_EQ(stdext::latin1_to_utf16("\x01"), u"\u0081");
}

} // namespace
