#pragma once

#include "framework/util/color.h"
#include "framework/util/demangle.h"
#include "framework/util/exception.h"
#include "framework/util/point.h"
#include "framework/util/rect.h"
#include "framework/util/size.h"

#include <cstdint>
#include <string>
#include <type_traits>

namespace stdext {

/// The failure of a conversion from one type to another.
class cast_exception : public exception
{
public:
    cast_exception() = default;
    cast_exception(const std::string& sourceType, const std::string& targetType)
        : exception("failed to cast value of type '" + sourceType + "' to type '" + targetType + "'")
    {}
};

template <typename> inline constexpr bool kNoCast = false;

/// Converts `in` to R; true when the whole of `in` converts. On false `out` is not to be relied on.
/// Only the conversions declared below exist; numbers are read and written independently of the locale.
template <typename R, typename T> bool cast(const T& in, R& out)
{
    static_assert(kNoCast<R>, "no text cast between these types");
    return false;
}

// Text to value. int: decimal digits with an optional leading minus, empty is 0. float: the same with at
// most one inner point. bool: exactly "true" or "false". The others read like a text stream (leading
// blanks skipped before each number) and must consume the text to its very end.
template <> bool cast<std::string, std::string>(const std::string& in, std::string& out);
template <> bool cast<int, std::string>(const std::string& in, int& out);
template <> bool cast<bool, std::string>(const std::string& in, bool& out);
template <> bool cast<float, std::string>(const std::string& in, float& out);
template <> bool cast<int64_t, std::string>(const std::string& in, int64_t& out);
template <> bool cast<Point, std::string>(const std::string& in, Point& out);
template <> bool cast<Size, std::string>(const std::string& in, Size& out);
template <> bool cast<Rect, std::string>(const std::string& in, Rect& out);
template <> bool cast<Color, std::string>(const std::string& in, Color& out);

// Value to text.
template <> bool cast<std::string, int>(const int& in, std::string& out);
template <> bool cast<std::string, uint16_t>(const uint16_t& in, std::string& out);
template <> bool cast<std::string, Point>(const Point& in, std::string& out);
template <> bool cast<std::string, Size>(const Size& in, std::string& out);
template <> bool cast<std::string, Rect>(const Rect& in, std::string& out);
template <> bool cast<std::string, Color>(const Color& in, std::string& out);

/// Writes "CAST ERROR: " and the message to standard error (never to the log file: util sits below it).
void reportCastError(const cast_exception& error);

/// Converts `in` to R, or writes a cast error to standard error and returns `def`.
template <typename R, typename T> R unsafe_cast(const T& in, R def = R())
{
    R out{};
    if (cast<R, T>(in, out))
        return out;
    // demangle_type hands out one per-thread buffer: take each name before asking for the next.
    const std::string sourceType = demangle_type<T>();
    const std::string targetType = demangle_type<R>();
    reportCastError(cast_exception(sourceType, targetType));
    return def;
}

} // namespace stdext
