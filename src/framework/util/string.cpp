/*
 * Byte-wise text helpers: trimming, case mapping, splitting, replacing, hexadecimal conversion and
 * a time stamp. The trimming, case and replacing functions change the caller's string in place,
 * while the others return a new value. Apart from the time stamp, results depend on the arguments
 * alone, because character classes are spelled out here and not taken from the process locale.
 */
#include "framework/util/string.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <limits>

namespace stdext {

namespace {

bool isSpace(unsigned char c)
{
    // The C library's space test in the "C" locale, without depending on the process locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // hex_to_dec takes the negative value as the end of the number.
    return -1;
}

} // namespace

bool starts_with(std::string_view text, std::string_view prefix)
{
    // The standard starts_with accepts an empty prefix, so the emptiness tests are what make it
    // false here.
    return !text.empty() && !prefix.empty() && prefix.size() <= text.size() && text.starts_with(prefix);
}

bool ends_with(std::string_view text, std::string_view suffix)
{
    return !text.empty() && !suffix.empty() && suffix.size() <= text.size() && text.ends_with(suffix);
}

void trim(std::string& text)
{
    std::size_t begin = 0;
    while (begin < text.size() && isSpace(uint8_t(text[begin])))
        ++begin;
    std::size_t end = text.size();
    while (end > begin && isSpace(uint8_t(text[end - 1])))
        --end;
    // The tail goes first, because erasing the front would shift the position held in end. For a
    // text of blanks only, begin reaches the size and the second erase clears everything.
    text.erase(end);
    text.erase(0, begin);
}

void tolower(std::string& text)
{
    for (char& c : text) {
        // Where char is signed, 0xC0 would compare as a negative number, so the ranges are tested
        // on the unsigned value.
        const uint8_t byte = uint8_t(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDF))
            c = char(byte + 32);
    }
}

char toupper(char c)
{
    const uint8_t byte = uint8_t(c);
    if ((byte >= 'a' && byte <= 'z') || byte >= 0xE0)
        return char(byte - 32);
    return c;
}

void toupper(std::string& text)
{
    for (char& c : text)
        c = toupper(c);
}

void ucwords(std::string& text)
{
    // Only a space starts a word: "a-b c" becomes "A-b C".
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i == 0 || text[i - 1] == ' ')
            text[i] = toupper(text[i]);
}

std::vector<std::string> split(std::string_view text, std::string_view separator)
{
    std::vector<std::string> tokens;
    if (separator.empty()) {
        tokens.emplace_back(text);
        return tokens;
    }
    std::size_t start = 0;
    // "a,,b" gives "a", "" and "b"; "a," ends with an empty token from the line after the loop.
    for (std::size_t found; (found = text.find(separator, start)) != std::string_view::npos;) {
        tokens.emplace_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    tokens.emplace_back(text.substr(start));
    return tokens;
}

void replace_all(std::string& text, std::string_view search, std::string_view replacement)
{
    if (search.empty())
        return;
    for (std::size_t pos = 0; (pos = text.find(search, pos)) != std::string::npos; pos += replacement.size())
        text.replace(pos, search.size(), replacement);
}

std::string dec_to_hex(uint64_t number)
{
    // Sixteen digits of 4 bits cover 64 bits, so the conversion always fits. No terminator is
    // written; result.ptr marks the end.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), number, 16);
    return std::string(buffer, result.ptr);
}

uint64_t hex_to_dec(std::string_view text)
{
    uint64_t number = 0;
    for (char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            break;
        // Tested before the shift, which would push out the top 4 bits. Sixteen f's still pass, as
        // fifteen of them equal the limit exactly; leading zeros never count towards it.
        if (number > (std::numeric_limits<uint64_t>::max() >> 4))
            return std::numeric_limits<uint64_t>::max();
        number = number << 4 | uint64_t(digit);
    }
    return number;
}

std::string date_time_string()
{
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return {};
    char buffer[32];
    const int size = std::snprintf(buffer, sizeof(buffer), "%s %02d %04d %02d:%02d:%02d", Months[local.tm_mon % 12],
                                   local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    if (size <= 0)
        return {};
    // snprintf returns the length it wanted, which may exceed the buffer, so it is capped at the
    // 31 characters that can be there.
    return std::string(buffer, std::size_t(std::min(size, int(sizeof(buffer)) - 1)));
}

} // namespace stdext
