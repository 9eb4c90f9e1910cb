/*
 * Holds a pair of extents with arithmetic on each component and a stream form. The state tests
 * overlap: (0, 0) is null, empty and valid at once, (0, 5) is empty and valid, and the default is
 * empty but not valid. Nothing is clamped, so sums and differences can turn negative.
 */
#pragma once

#include <ostream>

/// A width and a height; the default size (-1, -1) stands for "no size".
template <typename T> class TSize
{
public:
    constexpr TSize() = default;
    constexpr TSize(T width, T height) : m_width(width), m_height(height) {}

    constexpr T width() const { return m_width; }
    constexpr T height() const { return m_height; }
    constexpr void setWidth(T width) { m_width = width; }
    constexpr void setHeight(T height) { m_height = height; }
    constexpr void resize(T width, T height)
    {
        m_width = width;
        m_height = height;
    }

    constexpr bool isNull() const { return m_width == 0 && m_height == 0; }
    constexpr bool isEmpty() const { return m_width < 1 || m_height < 1; }
    constexpr bool isValid() const { return m_width >= 0 && m_height >= 0; }
    // Test isEmpty first: the default size gives -1 * -1 = 1, so a positive area does not prove a
    // usable size.
    constexpr T area() const { return m_width * m_height; }

    constexpr TSize operator+(const TSize& other) const { return {m_width + other.m_width, m_height + other.m_height}; }
    constexpr TSize operator-(const TSize& other) const { return {m_width - other.m_width, m_height - other.m_height}; }
    constexpr TSize operator*(T factor) const { return {m_width * factor, m_height * factor}; }
    constexpr bool operator==(const TSize& other) const = default;

private:
    T m_width = -1;
    T m_height = -1;
};

using Size = TSize<int>;

/// The text form: width and height separated by one blank.
template <typename T> std::ostream& operator<<(std::ostream& out, const TSize<T>& size)
{
    return out << size.width() << ' ' << size.height();
}
