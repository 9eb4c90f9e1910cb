#include "framework/util/cast.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <string_view>

namespace stdext {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// Reads one integer the way a text stream does in the classic locale: blanks skipped, an optional
/// sign, decimal digits; false when there are no digits or the number does not fit.
template <typename N> bool readStreamNumber(std::string_view text, size_t& pos, N& out)
{
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos])))
        return false;
    // Read the magnitude unsigned so that the lowest value of N, whose magnitude N cannot hold, still reads.
    using U = std::make_unsigned_t<N>;
    U magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), magnitude);
    if (ec != std::errc())
        return false;
    pos = static_cast<size_t>(end - text.data());
    const U limit = static_cast<U>(std::numeric_limits<N>::max()) + (negative ? 1 : 0);
    if (magnitude > limit)
        return false;
    out = negative ? static_cast<N>(0 - magnitude) : static_cast<N>(magnitude);
    return true;
}

/// Stream-style read of `count` integers that must use up the whole text.
bool readStreamNumbers(std::string_view text, int* values, int count)
{
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        if (!readStreamNumber(text, pos, values[i]))
            return false;
    }
    return pos == text.size();
}

bool isDecimalText(std::string_view text, bool allowPoint)
{
    bool seenPoint = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-') {
            if (i != 0)
                return false;
        } else if (c == '.') {
            if (!allowPoint || seenPoint || i == 0 || i + 1 == text.size())
                return false;
            seenPoint = true;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

void reportCastError(const cast_exception& error)
{
    std::cerr << "CAST ERROR: " << error.what() << '\n';
}

template <> bool cast<std::string, std::string>(const std::string& in, std::string& out)
{
    out = in;
    return true;
}

template <> bool cast<int, std::string>(const std::string& in, int& out)
{
    if (!isDecimalText(in, false))
        return false;
    // The empty text and a lone minus are 0. Numbers beyond 32 bits are refused rather than wrapped.
    if (in.empty() || in == "-") {
        out = 0;
        return true;
    }
    const auto [end, ec] = std::from_chars(in.data(), in.data() + in.size(), out);
    return ec == std::errc() && end == in.data() + in.size();
}

template <> bool cast<bool, std::string>(const std::string& in, bool& out)
{
    if (in == "true")
        out = true;
    else if (in == "false")
        out = false;
    else
        return false;
    return true;
}

template <> bool cast<float, std::string>(const std::string& in, float& out)
{
    if (!isDecimalText(in, true))
        return false;
    if (in.empty() || in == "-") {
        out = 0.0f;
        return true;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(in.data(), in.data() + in.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Only an underflow gets here from digits with one point: such a number is 0 for a float too.
        out = 0.0f;
        return true;
    }
    if (ec != std::errc() || end != in.data() + in.size())
        return false;
    if (std::fabs(value) > std::numeric_limits<float>::max())
        return false;
    out = static_cast<float>(value);
    return true;
}

template <> bool cast<int64_t, std::string>(const std::string& in, int64_t& out)
{
    size_t pos = 0;
    return readStreamNumber(std::string_view(in), pos, out) && pos == in.size();
}

template <> bool cast<Point, std::string>(const std::string& in, Point& out)
{
    int values[2];
    if (!readStreamNumbers(in, values, 2))
        return false;
    out = Point(values[0], values[1]);
    return true;
}

template <> bool cast<Size, std::string>(const std::string& in, Size& out)
{
    int values[2];
    if (!readStreamNumbers(in, values, 2))
        return false;
    out = Size(values[0], values[1]);
    return true;
}

template <> bool cast<Rect, std::string>(const std::string& in, Rect& out)
{
    int values[4];
    if (!readStreamNumbers(in, values, 4))
        return false;
    // The far corner must itself be a number a rectangle can hold.
    const int64_t right = int64_t{values[0]} + values[2] - 1;
    const int64_t bottom = int64_t{values[1]} + values[3] - 1;
    if (right < std::numeric_limits<int>::min() || right > std::numeric_limits<int>::max() ||
        bottom < std::numeric_limits<int>::min() || bottom > std::numeric_limits<int>::max())
        return false;
    out = Rect(Point(values[0], values[1]), Point(static_cast<int>(right), static_cast<int>(bottom)));
    return true;
}

template <> bool cast<Color, std::string>(const std::string& in, Color& out)
{
    // One word, the usual form, reads the same without a stream (styles read thousands of colours).
    if (!in.empty() && in.find_first_of(" \t\n\v\f\r") == std::string::npos)
        return Color::fromWord(in, out);
    std::istringstream stream(in);
    stream.imbue(std::locale::classic());
    stream >> out;
    return !stream.fail() && stream.peek() == std::char_traits<char>::eof();
}

template <> bool cast<std::string, int>(const int& in, std::string& out)
{
    out = std::to_string(in);
    return true;
}

template <> bool cast<std::string, uint16_t>(const uint16_t& in, std::string& out)
{
    out = std::to_string(in);
    return true;
}

template <> bool cast<std::string, Point>(const Point& in, std::string& out)
{
    out = std::to_string(in.x) + ' ' + std::to_string(in.y);
    return true;
}

template <> bool cast<std::string, Size>(const Size& in, std::string& out)
{
    out = std::to_string(in.width()) + ' ' + std::to_string(in.height());
    return true;
}

template <> bool cast<std::string, Rect>(const Rect& in, std::string& out)
{
    // Widths in 64 bits: corners far apart would overflow an int.
    const int64_t width = int64_t{in.right()} - in.left() + 1;
    const int64_t height = int64_t{in.bottom()} - in.top() + 1;
    out = std::to_string(in.x()) + ' ' + std::to_string(in.y()) + ' ' + std::to_string(width) + ' ' +
          std::to_string(height);
    return true;
}

template <> bool cast<std::string, Color>(const Color& in, std::string& out)
{
    out = castColorToString(in);
    return true;
}

} // namespace stdext
