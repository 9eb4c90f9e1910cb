#pragma once

#include <string>
#include <string_view>

// Conversions between the three text encodings of the client: UTF-8 inside the program, UTF-16 for
// window text input and the code that asks for it, Latin-1 in the game protocol. None of them fails:
// what cannot be represented is dropped (Latin-1) or replaced by U+FFFD (UTF-8 <-> UTF-16).
namespace stdext {

/// True when every byte up to the first zero byte forms well-formed UTF-8 of printable text: no
/// overlong forms, surrogates or code points above U+10FFFF, and no control characters besides tab,
/// newline and carriage return.
bool is_valid_utf8(std::string_view text);

/// Printable ASCII, 0x7F, tab, newline and carriage return stay; every other byte c becomes the two
/// bytes of U+0080 + (c & 0x3F) or U+00C0 + (c & 0x3F), so control bytes land on U+0080..U+009F.
std::string latin1_to_utf8(std::string_view text);
/// Keeps ASCII text and U+00A0..U+00FF; other characters are dropped with their whole sequence.
std::string utf8_to_latin1(std::string_view text);

/// Both stop at the first zero character. Ill-formed input (a bad or cut sequence, an overlong form,
/// an unpaired surrogate) becomes U+FFFD, one per maximal ill-formed part.
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

std::u16string latin1_to_utf16(std::string_view text);
std::string utf16_to_latin1(std::u16string_view text);

} // namespace stdext
