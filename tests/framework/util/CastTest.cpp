/*
 * Pins down how stdext::cast and stdext::unsafe_cast turn text into numbers, booleans, geometry
 * and colours and back, along with the defaults and comparisons of those value types. The reading
 * cases mostly go through castText, so that a refused text and a parsed zero give different
 * results. The writing cases call unsafe_cast or castColorToString directly. The locale and stderr
 * are shared by the whole process, so the cases that touch them put them back before they end.
 */
#include "framework/util/cast.h"

#include <algorithm>
#include <clocale>
#include <gtest/gtest.h>
#include <locale>
#include <optional>
#include <string>

namespace {

template <typename T> std::optional<T> castText(const std::string& text)
{
    // Value-initialised, so a number starts at zero rather than at an indeterminate value.
    T value{};
    if (!stdext::cast<T>(text, value))
        return std::nullopt;
    return value;
}

TEST(CastTest, IntAcceptsDigitsWithALeadingMinusOnly)
{
    // Empty text and a lone minus succeed as 0, while a blank on either side is refused. The
    // smallest int is spelled -2147483647 - 1 because the literal 2147483648 does not fit an int.
    const struct
    {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        {"12", 12},
        {"-12", -12},
        {"", 0},
        {"-", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"1-2", std::nullopt},
        {"--1", std::nullopt},
        {"+1", std::nullopt},
        {"1.5", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"0x10", std::nullopt},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(castText<int>(c.text), c.expected) << '"' << c.text << '"';
}

TEST(CastTest, BoolIsExactlyTrueOrFalse)
{
    EXPECT_EQ(castText<bool>("true"), true);
    EXPECT_EQ(castText<bool>("false"), false);
    // Unlike for int and float, empty text is refused here.
    for (const char* text : {"True", "1", "", "true ", "yes"})
        EXPECT_EQ(castText<bool>(text), std::nullopt) << text;
}

TEST(CastTest, FloatAcceptsOneInnerPoint)
{
    // The point may be neither the first nor the last character, but a minus before it is enough:
    // "-.5" reads as -0.5 while ".5" and "5." are refused.
    const struct
    {
        const char* text;
        std::optional<float> expected;
    } cases[] = {
        {"1.5", 1.5f},         {"-0.5", -0.5f},      {"-.5", -0.5f},
        {"10", 10.0f},         {"", 0.0f},           {"-", 0.0f},
        {".5", std::nullopt},  {"5.", std::nullopt}, {"1.2.3", std::nullopt},
        {"1e5", std::nullopt}, {"+1", std::nullopt}, {"1,5", std::nullopt},
        {" 1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(castText<float>(c.text), c.expected) << '"' << c.text << '"';
}

TEST(CastTest, NumbersIgnoreTheProcessLocale)
{
    // A locale with a decimal comma must not change how values are read or written.
    const std::locale previous = std::locale::global(std::locale::classic());
    try {
        std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
        // Not installed here: the classic locale still exercises the same code.
    }
    // Sets the C library's locale too; for a name it does not know, setlocale returns null and
    // changes nothing.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(castText<float>("1.5"), 1.5f);
    EXPECT_EQ(castText<float>("1,5"), std::nullopt);
    EXPECT_EQ(castText<Point>("1000 2000"), Point(1000, 2000));
    // Numbers from 1000 up matter here, since a stream with German digit grouping would write
    // 1.000.
    EXPECT_EQ(stdext::unsafe_cast<std::string>(Rect(1000, 0, 2000, 1)), "1000 0 2000 1");
    // The checks above are EXPECT, not ASSERT, so a failure still reaches this restoring code. The
    // global locale goes last because, when it has a name, setting it also sets the C locale.
    std::setlocale(LC_ALL, "C");
    std::locale::global(previous);
}

TEST(CastTest, Int64ReadsLikeATextStream)
{
    // The rules differ from int: leading blanks and a plus are accepted, but empty text and a lone
    // minus are refused.
    EXPECT_EQ(castText<int64_t>("9000000000"), int64_t{9000000000});
    EXPECT_EQ(castText<int64_t>(" -5"), -5);
    EXPECT_EQ(castText<int64_t>("+5"), 5);
    EXPECT_EQ(castText<int64_t>("-9223372036854775808"), INT64_MIN);
    for (const char* text : {"", "5 ", "5x", "9223372036854775808", "+-5", "-"})
        EXPECT_EQ(castText<int64_t>(text), std::nullopt) << '"' << text << '"';
}

TEST(CastTest, GeometryReadsItsNumbersAndNothingElse)
{
    EXPECT_EQ(castText<Point>("3 4"), Point(3, 4));
    EXPECT_EQ(castText<Point>("  -3\t4"), Point(-3, 4));
    EXPECT_EQ(castText<Size>("32 16"), Size(32, 16));
    for (const char* text : {"3 4 ", "3,4", "3", "", "3 4 5", "a b"}) {
        EXPECT_EQ(castText<Point>(text), std::nullopt) << '"' << text << '"';
        EXPECT_EQ(castText<Size>(text), std::nullopt) << '"' << text << '"';
    }

    const auto rect = castText<Rect>("10 20 30 40");
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->topLeft(), Point(10, 20));
    // Corners are inclusive: 10 + 30 - 1 = 39 and 20 + 40 - 1 = 59. By the same sum, a left of
    // 2147483647 with width 2 would end at 2147483648, one past the largest int.
    EXPECT_EQ(rect->bottomRight(), Point(39, 59));
    EXPECT_EQ(stdext::unsafe_cast<std::string>(*rect), "10 20 30 40");
    EXPECT_EQ(castText<Rect>("1 2 3"), std::nullopt);
    // A far corner beyond the integer range is refused, not wrapped.
    EXPECT_EQ(castText<Rect>("2147483647 0 2 1"), std::nullopt);
}

TEST(CastTest, GeometryDefaults)
{
    EXPECT_EQ(Point(), Point(0, 0));
    EXPECT_EQ(Size(), Size(-1, -1));
    EXPECT_FALSE(Rect().isValid());
    // With inclusive corners, a right edge of -1 and a left of 0 give a width of -1 - 0 + 1 = 0,
    // hence an empty rectangle.
    EXPECT_EQ(Rect(), Rect(Point(0, 0), Point(-1, -1)));
    const Rect pixel(5, 5, 1, 1);
    EXPECT_TRUE(pixel.isValid());
    EXPECT_EQ(pixel.topLeft(), pixel.bottomRight());
    EXPECT_EQ(Rect(Point(1, 2), Size(3, 4)).size(), Size(3, 4));
}

TEST(CastTest, UnsafeCastReportsAndFallsBackToTheDefault)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(stdext::unsafe_cast<Point>(std::string("1,2")), Point(0, 0));
    EXPECT_EQ(stdext::unsafe_cast<Size>(std::string("x"), Size()), Size(-1, -1));
    EXPECT_FALSE(stdext::unsafe_cast<Rect>(std::string("x"), Rect()).isValid());
    EXPECT_EQ(stdext::unsafe_cast<Color>(std::string("nope"), Color::white), Color::white);
    const std::string errors = testing::internal::GetCapturedStderr();
    // The type names come from demangle_type because the spelling of std::string varies between
    // standard libraries.
    const std::string textType = stdext::demangle_type<std::string>();
    const std::string pointType = stdext::demangle_type<Point>();
    const std::string pointLine =
        "CAST ERROR: failed to cast value of type '" + textType + "' to type '" + pointType + "'\n";
    EXPECT_EQ(errors.substr(0, pointLine.size()), pointLine);
    // One line for each of the four failed conversions above.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 4);

    // GoogleTest allows one stderr capture at a time, so the first had to be collected before this
    // one starts. Successful conversions must print nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(stdext::unsafe_cast<std::string>(Point(3, -4)), "3 -4");
    EXPECT_EQ(stdext::unsafe_cast<std::string>(Size(5, 6)), "5 6");
    EXPECT_EQ(stdext::unsafe_cast<std::string>(uint16_t{65535}), "65535");
    EXPECT_EQ(stdext::unsafe_cast<std::string>(-7), "-7");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(stdext::cast_exception().what(), "");
}

TEST(CastTest, ColorReadsHashFormsAndNames)
{
    EXPECT_EQ(castText<Color>("#ff0000"), Color::red);
    EXPECT_EQ(castText<Color>("#FF0000"), Color::red);
    const auto translucent = castText<Color>("#00ff0080");
    ASSERT_TRUE(translucent);
    EXPECT_EQ(translucent->aByte(), 128);
    EXPECT_FLOAT_EQ(translucent->a(), 128.0f / 255.0f);
    EXPECT_EQ(castText<Color>("red"), Color::red);
    EXPECT_EQ(castText<Color>("darkGray"), Color(128, 128, 128));
    EXPECT_EQ(castText<Color>("alpha"), Color(0, 0, 0, 0));
    EXPECT_EQ(castText<Color>("orange"), Color(255, 140, 0));
    // Pairs read their leading hexadecimal digits: "1g" is 1, "zz" is 0.
    EXPECT_EQ(castText<Color>("#1gzz00"), Color(1, 0, 0));
    // Five or seven digits are refused, and names are case-sensitive and must match whole.
    for (const char* text : {"#ff000", "#ff00000", "Red", " #ff0000", "#ff0000 ", "", "#", "redd"})
        EXPECT_EQ(castText<Color>(text), std::nullopt) << '"' << text << '"';
}

TEST(CastTest, ColorWritesTruncatedLowerCaseBytes)
{
    EXPECT_EQ(stdext::castColorToString(Color::red), "#ff0000ff");
    // 0.999 * 255 is about 254.7, which truncates to 254 (fe); rounding would give ff.
    EXPECT_EQ(stdext::castColorToString(Color(0.999f, 0.0f, 0.0f, 1.0f)), "#fe0000ff");
    EXPECT_EQ(stdext::castColorToString(Color()), "#ffffffff");
    EXPECT_EQ(stdext::castColorToString(Color(0x12, 0xab, 0x00, 0x7f)), "#12ab007f");
    // Out-of-range channels never make the conversion undefined.
    EXPECT_EQ(stdext::castColorToString(Color(1e30f, -1e30f, 0.0f, 0.0f)), "#00000000");
}

TEST(CastTest, ColorsCompareByTheirBytes)
{
    // Both reds scale to about 127.5 and end up as the same byte, so the tiny difference between
    // the floats does not count.
    EXPECT_FALSE(Color(0.5f, 0.5f, 0.5f) != Color(0.5001f, 0.5f, 0.5f));
    EXPECT_TRUE(Color(0.5f, 0.5f, 0.5f) == Color(0.5001f, 0.5f, 0.5f));
    EXPECT_TRUE(Color(255, 0, 0) != Color(254, 0, 0));
    EXPECT_EQ(Color(), Color::white);
}

} // namespace
