/*
 * Converts text between UTF-8, Latin-1 and UTF-16 and checks UTF-8. Validation and the way to
 * UTF-16 share one strict decoder: the first fails on ill-formed input, the second puts U+FFFD in
 * its place. Conversion to Latin-1 walks the bytes itself and drops what Latin-1 cannot hold.
 * Latin-1 and UTF-16 are converted through UTF-8, so the rules of both steps apply.
 */
#include "framework/util/unicode.h"

#include <cstdint>

namespace stdext {

namespace {

constexpr char32_t Replacement = 0xFFFD;

/// The stretch before the first zero unit: the conversions treat a zero as the end of the text.
template <typename View> View untilZero(View text)
{
    const auto zero = text.find(typename View::value_type(0));
    return zero == View::npos ? text : text.substr(0, zero);
}

bool isContinuation(uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

/// Allowed range of the second byte of a sequence, by lead byte (Unicode table 3-7); the later
/// bytes are always 0x80..0xBF. Returns the sequence length, 0 for a byte that cannot lead.
int sequenceShape(uint8_t lead, uint8_t& low, uint8_t& high)
{
    // The narrowed ranges below shut out longer-than-needed forms (after 0xE0 and 0xF0),
    // surrogates (after 0xED) and values above 0x10FFFF (after 0xF4).
    low = 0x80;
    high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead == 0xE0) {
        low = 0xA0;
        return 3;
    }
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
        return 3;
    if (lead == 0xED) {
        high = 0x9F;
        return 3;
    }
    if (lead == 0xF0) {
        low = 0x90;
        return 4;
    }
    if (lead >= 0xF1 && lead <= 0xF3)
        return 4;
    if (lead == 0xF4) {
        high = 0x8F;
        return 4;
    }
    return 0;
}

/// Decodes one code point at `pos`, advancing past it. Ill-formed input gives false (and U+FFFD) and
/// advances past the maximal subpart only, so the bytes that follow are decoded on their own.
bool decodeUtf8(std::string_view text, std::size_t& pos, char32_t& code)
{
    code = Replacement;
    // The caller must ensure pos is inside the text. At least this byte is consumed even on
    // failure, so the calling loops always advance.
    const uint8_t lead = uint8_t(text[pos++]);
    if (lead < 0x80) {
        code = lead;
        return true;
    }
    uint8_t low, high;
    const int length = sequenceShape(lead, low, high);
    if (length == 0)
        return false;
    // Strips the length marker from the lead: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and
    // 4.
    char32_t value = lead & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) {
        if (pos >= text.size())
            return false;
        const uint8_t byte = uint8_t(text[pos]);
        // The offending byte is not consumed: E2 82 41 gives one failure, then 'A' is decoded by
        // the next call.
        if (i == 1 ? (byte < low || byte > high) : !isContinuation(byte))
            return false;
        value = value << 6 | (byte & 0x3F);
        ++pos;
    }
    code = value;
    return true;
}

void appendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | code >> 6);
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC takes this branch and becomes E2 82 AC.
        out += char(0xE0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | code >> 18);
        out += char(0x80 | (code >> 12 & 0x3F));
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

bool isPlainByte(uint8_t byte)
{
    return (byte >= 0x20 && byte <= 0x7F) || byte == '\t' || byte == '\n' || byte == '\r';
}

} // namespace

bool is_valid_utf8(std::string_view text)
{
    text = untilZero(text);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const uint8_t lead = uint8_t(text[pos]);
        if (lead < 0x80) {
            // isPlainByte lets 0x7F through for the conversions, so validation has to refuse it
            // separately.
            if (!isPlainByte(lead) || lead == 0x7F)
                return false;
            ++pos;
            continue;
        }
        char32_t code;
        if (!decodeUtf8(text, pos, code))
            return false;
    }
    return true;
}

std::string latin1_to_utf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        const uint8_t byte = uint8_t(c);
        if (isPlainByte(byte)) {
            out += c;
        } else {
            // 0xE9 becomes C3 A9, and 0xA9 becomes C2 A9.
            out += char(byte >= 0xC0 ? 0xC3 : 0xC2);
            out += char(0x80 + (byte & 0x3F));
        }
    }
    return out;
}

std::string utf8_to_latin1(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const uint8_t byte = uint8_t(text[pos]);
        if (isPlainByte(byte)) {
            out += char(byte);
            ++pos;
        } else if (byte == 0xC2 || byte == 0xC3) {
            if (pos + 1 >= text.size())
                break; // a pair cut off by the end of the text
            const uint8_t next = uint8_t(text[pos + 1]);
            // Adding 0x40 undoes the split made by latin1_to_utf8: C3 A9 gives back 0xE9.
            if (byte == 0xC3)
                out += char(uint8_t(next + 0x40));
            else if (next >= 0xA0 && next <= 0xBF)
                out += char(next);
            pos += 2;
        } else if (byte >= 0xC4 && byte <= 0xDF) {
            // Characters beyond U+00FF are dropped whole, by the length their lead byte announces.
            // At the end of the text pos may pass the size, which the loop condition allows for.
            pos += 2;
        } else if (byte >= 0xE0 && byte <= 0xED) {
            pos += 3;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            pos += 4;
        } else {
            // Drops control bytes and stray continuation bytes singly. Leads 0xEE and 0xEF also
            // land here, and their continuation bytes follow the same way.
            ++pos;
        }
    }
    return out;
}

std::u16string utf8_to_utf16(std::string_view text)
{
    text = untilZero(text);
    std::u16string out;
    // Enough for the whole result: no sequence yields more units than it has bytes, and four bytes
    // make two units.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t code;
        // The return value can be ignored because code already holds U+FFFD after a failure.
        decodeUtf8(text, pos, code);
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction, giving the pair D83D DE00.
            out += char16_t(0xD800 + ((code - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += char16_t(code);
        }
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view text)
{
    text = untilZero(text);
    std::string out;
    // A single unit needs at most three bytes, and a pair needs four for its two units.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form.
            code = Replacement;
        }
        appendUtf8(out, code);
    }
    return out;
}

std::u16string latin1_to_utf16(std::string_view text)
{
    return utf8_to_utf16(latin1_to_utf8(text));
}

std::string utf16_to_latin1(std::u16string_view text)
{
    // A replacement character from the first step is above U+00FF, so the second step removes it.
    return utf8_to_latin1(utf16_to_utf8(text));
}

} // namespace stdext
