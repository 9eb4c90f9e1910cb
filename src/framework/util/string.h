#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text helpers shared by the whole client. They work on bytes: the caller decides whether a string
// holds UTF-8 or Latin-1. Case mapping covers ASCII and the Latin-1 letters.
namespace stdext {

/// False for an empty text or prefix and for a prefix longer than the text; otherwise byte-wise.
bool starts_with(std::string_view text, std::string_view prefix);
/// False for an empty text or suffix and for a suffix longer than the text; otherwise byte-wise.
bool ends_with(std::string_view text, std::string_view suffix);

/// Removes leading and trailing space, tab, newline, vertical tab, form feed and carriage return.
void trim(std::string& text);

/// 'A'..'Z' and 0xC0..0xDF move down to their lower-case partners, 32 positions on.
void tolower(std::string& text);
/// 'a'..'z' and 0xE0..0xFF move up to their upper-case partners, 32 positions back.
void toupper(std::string& text);
char toupper(char c);
/// Upper-cases the first byte and every byte that follows a space.
void ucwords(std::string& text);

/// Splits at every occurrence of the whole separator, keeping empty tokens; the rest after the last
/// separator is always the last token. An empty separator splits nothing: the text is the one token.
std::vector<std::string> split(std::string_view text, std::string_view separator);
/// Replaces every occurrence from left to right, resuming after each inserted replacement, so a
/// replacement that contains the search text cannot loop. An empty search text changes nothing.
void replace_all(std::string& text, std::string_view search, std::string_view replacement);

/// Lower-case hexadecimal digits, no prefix, no leading zeros ("0" for zero).
std::string dec_to_hex(uint64_t number);
/// Reads hexadecimal digits of either case from the start of the text; 0 when there are none.
/// More digits than 64 bits can hold give UINT64_MAX.
uint64_t hex_to_dec(std::string_view text);

/// The local time now as "Mon DD YYYY HH:MM:SS", with English month names whatever the locale.
std::string date_time_string();

} // namespace stdext
