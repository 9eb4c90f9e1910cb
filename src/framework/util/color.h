#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

/// A colour with four channels from 0 to 1; the default is opaque white. Colours compare by their
/// channels as bytes, so two colours closer than one 255th per channel are equal.
class Color
{
public:
    constexpr Color() = default;
    /// Channels as bytes, 0 to 255.
    constexpr Color(int r, int g, int b, int a = 255)
        : m_r(static_cast<float>(r) / 255.0f), m_g(static_cast<float>(g) / 255.0f), m_b(static_cast<float>(b) / 255.0f),
          m_a(static_cast<float>(a) / 255.0f)
    {}
    /// Channels as fractions, 0 to 1.
    constexpr Color(float r, float g, float b, float a = 1.0f) : m_r(r), m_g(g), m_b(b), m_a(a) {}

    constexpr float r() const { return m_r; }
    constexpr float g() const { return m_g; }
    constexpr float b() const { return m_b; }
    constexpr float a() const { return m_a; }
    constexpr void setRed(float r) { m_r = r; }
    constexpr void setGreen(float g) { m_g = g; }
    constexpr void setBlue(float b) { m_b = b; }
    constexpr void setAlpha(float a) { m_a = a; }

    /// A channel as a byte: times 255, truncated toward zero, low 8 bits.
    static uint8_t toByte(float channel);
    /// A channel as the byte a GL colour buffer stores: clamped to 0..1 (NaN as 0), times 255, rounded.
    static uint8_t toClampedByte(float channel);
    uint8_t rByte() const { return toByte(m_r); }
    uint8_t gByte() const { return toByte(m_g); }
    uint8_t bByte() const { return toByte(m_b); }
    uint8_t aByte() const { return toByte(m_a); }

    bool operator==(const Color& other) const;
    bool operator!=(const Color& other) const;

    static const Color alpha;
    static const Color black;
    static const Color white;
    static const Color red;
    static const Color darkRed;
    static const Color green;
    static const Color darkGreen;
    static const Color blue;
    static const Color darkBlue;
    static const Color pink;
    static const Color darkPink;
    static const Color yellow;
    static const Color darkYellow;
    static const Color teal;
    static const Color darkTeal;
    static const Color gray;
    static const Color darkGray;
    static const Color lightGray;
    static const Color orange;

    /// The colour of a case-sensitive colour name ("red", "darkGray", ...); false for an unknown name.
    static bool fromName(const std::string& name, Color& out);
    /// A colour written as one word: "#" and 6 or 8 hexadecimal digits, or a name.
    static bool fromWord(std::string_view word, Color& out);
    /// The opaque colour of an index of the 6 x 6 x 6 colour cube (1 to 215); any other is black.
    static Color from8bit(int index);

private:
    float m_r = 1.0f;
    float m_g = 1.0f;
    float m_b = 1.0f;
    float m_a = 1.0f;
};

inline constexpr Color Color::alpha{0, 0, 0, 0};
inline constexpr Color Color::black{0, 0, 0, 255};
inline constexpr Color Color::white{255, 255, 255, 255};
inline constexpr Color Color::red{255, 0, 0, 255};
inline constexpr Color Color::darkRed{128, 0, 0, 255};
inline constexpr Color Color::green{0, 255, 0, 255};
inline constexpr Color Color::darkGreen{0, 128, 0, 255};
inline constexpr Color Color::blue{0, 0, 255, 255};
inline constexpr Color Color::darkBlue{0, 0, 128, 255};
inline constexpr Color Color::pink{255, 0, 255, 255};
inline constexpr Color Color::darkPink{128, 0, 128, 255};
inline constexpr Color Color::yellow{255, 255, 0, 255};
inline constexpr Color Color::darkYellow{128, 128, 0, 255};
inline constexpr Color Color::teal{0, 255, 255, 255};
inline constexpr Color Color::darkTeal{0, 128, 128, 255};
inline constexpr Color Color::gray{160, 160, 160, 255};
inline constexpr Color Color::darkGray{128, 128, 128, 255};
inline constexpr Color Color::lightGray{192, 192, 192, 255};
inline constexpr Color Color::orange{255, 140, 0, 255};

/// Reads "#rrggbb", "#rrggbbaa" or a colour name. On a text it does not recognise it leaves the colour
/// unchanged and the stream where it was, without marking it failed, so a caller that needs the whole
/// text to be a colour checks that the stream reached its end.
std::istream& operator>>(std::istream& in, Color& color);
/// Writes the "#rrggbbaa" form.
std::ostream& operator<<(std::ostream& out, const Color& color);

namespace stdext {
/// "#" and the four channels as two lower-case hexadecimal digits each.
std::string castColorToString(const Color& color);
} // namespace stdext
