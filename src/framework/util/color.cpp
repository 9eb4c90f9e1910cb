#include "framework/util/color.h"
#include "framework/util/string.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, Color>, 19> kNamedColors{{
    {"alpha", Color::alpha},           {"black", Color::black},
    {"white", Color::white},           {"red", Color::red},
    {"darkRed", Color::darkRed},       {"green", Color::green},
    {"darkGreen", Color::darkGreen},   {"blue", Color::blue},
    {"darkBlue", Color::darkBlue},     {"pink", Color::pink},
    {"darkPink", Color::darkPink},     {"yellow", Color::yellow},
    {"darkYellow", Color::darkYellow}, {"teal", Color::teal},
    {"darkTeal", Color::darkTeal},     {"gray", Color::gray},
    {"darkGray", Color::darkGray},     {"lightGray", Color::lightGray},
    {"orange", Color::orange},
}};

/// The hexadecimal digits at the start of a pair, low byte: "1g" is 1, "g1" is 0.
float hexPairChannel(std::string_view pair)
{
    return static_cast<float>(stdext::hex_to_dec(pair) & 0xff) / 255.0f;
}

/// The channels of 6 or 8 hexadecimal digits (red, green, blue and perhaps alpha); false for any other
/// length.
bool readHexChannels(std::string_view hex, Color& color)
{
    if (hex.size() != 6 && hex.size() != 8)
        return false;
    color.setRed(hexPairChannel(hex.substr(0, 2)));
    color.setGreen(hexPairChannel(hex.substr(2, 2)));
    color.setBlue(hexPairChannel(hex.substr(4, 2)));
    color.setAlpha(hex.size() == 8 ? hexPairChannel(hex.substr(6, 2)) : 1.0f);
    return true;
}

} // namespace

bool Color::fromWord(std::string_view word, Color& out)
{
    if (word.starts_with('#'))
        return readHexChannels(word.substr(1), out);
    return fromName(std::string(word), out);
}

uint8_t Color::toByte(float channel)
{
    const float scaled = channel * 255.0f;
    // A channel set far out of range (or NaN) has no meaningful byte; converting it would be undefined.
    if (!(scaled > -2147483648.0f && scaled < 2147483647.0f))
        return 0;
    return static_cast<uint8_t>(static_cast<int>(scaled) & 0xff);
}

uint8_t Color::toClampedByte(float channel)
{
    // Written so that NaN fails the first test: no float outside 0..1 ever reaches the conversion.
    const float clamped = channel > 0.0f ? std::min(channel, 1.0f) : 0.0f;
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

bool Color::operator!=(const Color& other) const
{
    return rByte() != other.rByte() || gByte() != other.gByte() || bByte() != other.bByte() || aByte() != other.aByte();
}

bool Color::operator==(const Color& other) const
{
    return !(*this != other);
}

bool Color::fromName(const std::string& name, Color& out)
{
    for (const auto& [colorName, color] : kNamedColors) {
        if (colorName == name) {
            out = color;
            return true;
        }
    }
    return false;
}

std::istream& operator>>(std::istream& in, Color& color)
{
    const auto start = in.tellg();
    int first = in.get();
    if (first == std::char_traits<char>::eof())
        return in;

    std::string word;
    if (first == '#') {
        in >> word;
        if (readHexChannels(word, color))
            return in;
    } else {
        in.unget();
        in >> word;
        if (Color::fromName(word, color))
            return in;
    }
    // Not a colour: leave the stream where the colour would have started, not failed.
    in.clear();
    in.seekg(start);
    return in;
}

std::ostream& operator<<(std::ostream& out, const Color& color)
{
    return out << stdext::castColorToString(color);
}

namespace stdext {

std::string castColorToString(const Color& color)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "#";
    for (uint8_t byte : {color.rByte(), color.gByte(), color.bByte(), color.aByte()}) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xf];
    }
    return text;
}

} // namespace stdext

Color Color::from8bit(int index)
{
    if (index < 1 || index > 215)
        return Color(0, 0, 0);
    return Color(index / 36 % 6 * 51, index / 6 % 6 * 51, index % 6 * 51);
}
