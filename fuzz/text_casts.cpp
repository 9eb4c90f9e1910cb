// Text as scripts, settings and servers hand it over: the value casts and their way back, URLs, the
// text helpers and the three encodings. Conversions of valid text keep it.

#include "framework/util/cast.h"
#include "framework/util/path.h"
#include "framework/util/string.h"
#include "framework/util/unicode.h"
#include "framework/util/url.h"

#include <cstdlib>
#include <string>
#include <type_traits>

namespace {

template <typename T> void castAndBack(const std::string& text)
{
    T value{};
    if (!stdext::cast<T>(text, value))
        return;
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, Point> || std::is_same_v<T, Size> ||
                  std::is_same_v<T, Rect> || std::is_same_v<T, Color>) {
        // What is written for a value reads back as that value.
        std::string written;
        if (!stdext::cast<std::string>(value, written))
            std::abort();
        T again{};
        if (!stdext::cast<T>(written, again) || !(again == value))
            std::abort();
    }
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    castAndBack<int>(text);
    castAndBack<int64_t>(text);
    castAndBack<bool>(text);
    castAndBack<float>(text);
    castAndBack<Point>(text);
    castAndBack<Size>(text);
    castAndBack<Rect>(text);
    castAndBack<Color>(text);

    const stdext::ParsedURI uri = stdext::parseURI(text);
    check(uri.query.empty() || uri.query.front() == '/');

    std::string copy = text;
    stdext::trim(copy);
    stdext::tolower(copy);
    stdext::ucwords(copy);
    (void)stdext::split(text, ",");
    (void)stdext::hex_to_dec(text);
    if (size >= 2) {
        std::string replaced = text;
        stdext::replace_all(replaced, text.substr(0, size / 2), text.substr(size / 2));
    }
    try {
        (void)stdext::resolve_path(text, "/modules/game/");
        (void)stdext::resolve_path("x.lua", text);
    } catch (const stdext::exception&) {
    }

    (void)stdext::latin1_to_utf8(text);
    (void)stdext::utf8_to_latin1(text);
    const std::u16string utf16 = stdext::utf8_to_utf16(text);
    const std::string back = stdext::utf16_to_utf8(utf16);
    // Well-formed text without a zero byte survives the round trip through UTF-16.
    if (text.find('\0') == std::string::npos && stdext::is_valid_utf8(text))
        check(back == text);
    (void)stdext::utf16_to_latin1(utf16);
    (void)stdext::latin1_to_utf16(text);
    return 0;
}
