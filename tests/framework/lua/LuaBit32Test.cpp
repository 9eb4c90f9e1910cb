/*
 * Checks the script-side bit32 library by running small Lua expressions and comparing their
 * results as text. One table of cases covers values and another covers argument errors, and each
 * goes through the fixture's eval, which returns only a chunk's first result. A new case therefore
 * needs just a table entry, provided its first result, or its error text, is what matters.
 */
#include "LuaFixture.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

using LuaBit32Test = LuaTest;

TEST_F(LuaBit32Test, Results)
{
    // Numbers become 32-bit words first: 2.5 and 3.5 round to the even neighbours 2 and 4, and
    // 2^32 + 3 wraps to 3. A displacement is cut instead, so 2.9 shifts 1 by two places and gives
    // 4. In replace(0, 0xFF, 8, 4) only four bits of 0xFF are kept, and 15 * 256 is 3840.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"bit32.band()", "4294967295"},
        {"bit32.bor()", "0"},
        {"bit32.bxor()", "0"},
        {"bit32.btest()", "true"},
        {"bit32.btest(1, 2)", "false"},
        {"bit32.bnot(0)", "4294967295"},
        {"bit32.band(-1)", "4294967295"},
        {"bit32.bor(2.5)", "2"},
        {"bit32.bor(3.5)", "4"},
        {"bit32.bor(-0.5)", "0"},
        {"bit32.bor(2^32 + 3)", "3"},
        {"bit32.band('7', 3)", "3"},
        {"bit32.bxor(5, 3, 1)", "7"},
        {"bit32.lshift(1, 31)", "2147483648"},
        {"bit32.lshift(1, 32)", "0"},
        {"bit32.lshift(8, -3)", "1"},
        {"bit32.rshift(0x80000000, 31)", "1"},
        {"bit32.rshift(1, -31)", "2147483648"},
        {"bit32.rshift(1, 32)", "0"},
        {"bit32.arshift(0x80000000, 1)", "3221225472"},
        {"bit32.arshift(0x80000000, 32)", "4294967295"},
        {"bit32.arshift(0x80000000, -1)", "0"},
        {"bit32.arshift(4, 1)", "2"},
        {"bit32.arshift(4, 40)", "0"},
        {"bit32.lrotate(0x80000001, 1)", "3"},
        {"bit32.lrotate(5, -1)", "2147483650"},
        {"bit32.rrotate(1, 1)", "2147483648"},
        {"bit32.rrotate(7, 0)", "7"},
        {"bit32.lrotate(7, 32)", "7"},
        {"bit32.extract(0xF0, 4, 4)", "15"},
        {"bit32.extract(1, 31)", "0"},
        {"bit32.extract(0xFFFFFFFF, 0, 32)", "4294967295"},
        {"bit32.replace(0, 0xFF, 8, 4)", "3840"},
        {"bit32.replace(0xFFFFFFFF, 0, 31)", "2147483647"},
        {"bit32.lshift(1, 2.9)", "4"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(eval("return " + expression), expected) << expression;
}

TEST_F(LuaBit32Test, Errors)
{
    // The texts are matched as substrings, so an entry may stop at the argument number when only
    // the order of the checks matters.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"bit32.extract(1, 31, 2)", "trying to access non-existent bits"},
        {"bit32.extract(1, -1)", "bad argument #2 to 'extract' (field cannot be negative)"},
        {"bit32.extract(1, 0, 0)", "bad argument #3 to 'extract' (width must be positive)"},
        {"bit32.replace(1, 1, -1)", "bad argument #3 to 'replace' (field cannot be negative)"},
        {"bit32.band({}, 1)", "bad argument #1 to 'band' (number expected, got table)"},
        {"bit32.bnot()", "bad argument #1 to 'bnot' (number expected, got no value)"},
        {"bit32.bor(1, 'x')", "bad argument #2 to 'bor' (number expected, got string)"},
        // The displacement is checked before the value, except by arshift.
        {"bit32.lshift({}, {})", "bad argument #2 to 'lshift'"},
        {"bit32.rrotate({}, {})", "bad argument #2 to 'rrotate'"},
        {"bit32.arshift({}, {})", "bad argument #1 to 'arshift'"},
        {"bit32.extract({}, -1)", "bad argument #1 to 'extract'"},
    };
    for (const auto& [expression, expected] : cases) {
        // The result goes through the local r because a direct return would be a tail call, which
        // drops the calling frame whose position the error text needs. The select skips pcall's
        // leading false.
        const std::string message =
            eval("return select(2, pcall(function() local r = " + expression + " return r end))");
        EXPECT_THAT(message, HasSubstr(expected)) << expression;
    }
    // The bits error carries the caller's position.
    EXPECT_THAT(eval("return select(2, pcall(function() local r = bit32.extract(1, 31, 2) return r end))"),
                HasSubstr("\"test\"]:1: trying to access non-existent bits"));
}
