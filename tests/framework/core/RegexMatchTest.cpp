/*
 * Checks regexMatch, which returns one row per match: the whole match first, then its groups. Bad
 * patterns, runaway matches and patterns too costly to try do not throw; they end in a warning in
 * the log and an empty or shortened result.
 */
#include "framework/core/RegexMatch.h"
#include "framework/core/Logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <utility>

using ::testing::HasSubstr;

namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(RegexMatchTest, ReturnsEveryMatchWithItsGroups)
{
    EXPECT_EQ(regexMatch("a1b22", "[a-z]([0-9]+)"), (Rows{{"a1", "1"}, {"b22", "22"}}));
    // A group that took no part gives an empty string, so the rows keep the same width.
    EXPECT_EQ(regexMatch("x1 y", "([a-z])([0-9])?"), (Rows{{"x1", "x", "1"}, {"y", "y", ""}}));
    // The search starts afresh on the text behind each match, so ^ fits there again and finds the
    // second "ab".
    EXPECT_EQ(regexMatch("abab", "^ab"), (Rows{{"ab"}, {"ab"}}));
}

TEST(RegexMatchTest, EmptyInputsGiveNothingAndLogNothing)
{
    const size_t before = g_logger.history().size();
    EXPECT_TRUE(regexMatch("", "a").empty());
    EXPECT_TRUE(regexMatch("a", "").empty());
    EXPECT_EQ(g_logger.history().size(), before);
}

TEST(RegexMatchTest, InvalidPatternIsLoggedNotThrown)
{
    EXPECT_TRUE(regexMatch("abc", "[abc").empty());
    EXPECT_THAT(g_logger.history().back().line, HasSubstr("[Warn] regexMatch: failed to match expression '[abc': "));
}

TEST(RegexMatchTest, EmptyMatchesStopAtTheLimit)
{
    // x* matches the empty string and does not move forward, so only the match limit ends the
    // search.
    const Rows rows = regexMatch("abc", "x*");
    EXPECT_EQ(rows.size(), 10000u);
    EXPECT_THAT(g_logger.history().back().line,
                HasSubstr("regexMatch: match limit reached for expression 'x*', results truncated"));
}

TEST(RegexMatchTest, CatastrophicPatternOnLongTextIsAnErrorNotACrash)
{
    // Neither subject can match, as the first has no c and the second no b. The nested repeats
    // allow a huge number of ways to split the run of a's, so the matcher has to give up with an
    // error.
    const std::string text(100000, 'a');
    for (const auto& [subject, pattern] : {std::pair{text + "b", "(a|aa)*c"}, std::pair{text, "(a*)*b"}}) {
        EXPECT_TRUE(regexMatch(subject, pattern).empty()) << pattern;
        EXPECT_THAT(g_logger.history().back().line,
                    HasSubstr(std::string("[Warn] regexMatch: failed to match expression '") + pattern + "': "));
    }
}

} // namespace
