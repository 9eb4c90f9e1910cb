#pragma once

#include <charconv>
#include <string>

/// The port of a parsed url as a number: the decimal text's value, or `fallback` when the text is
/// empty, 0, or does not fit an int (an explicit port 0 means the scheme's default).
inline int urlPortNumber(const std::string& text, int fallback)
{
    int port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    return ec == std::errc() && end == text.data() + text.size() && port > 0 ? port : fallback;
}
