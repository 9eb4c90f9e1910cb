#pragma once

#include <ostream>

/// A position on the screen or in a widget, in pixels.
template <typename T> class TPoint
{
public:
    constexpr TPoint() = default;
    constexpr TPoint(T x, T y) : x(x), y(y) {}

    constexpr bool isNull() const { return x == 0 && y == 0; }

    constexpr TPoint operator-() const { return {-x, -y}; }
    constexpr TPoint operator+(const TPoint& other) const { return {x + other.x, y + other.y}; }
    constexpr TPoint operator-(const TPoint& other) const { return {x - other.x, y - other.y}; }
    constexpr TPoint operator*(T factor) const { return {x * factor, y * factor}; }
    constexpr TPoint& operator+=(const TPoint& other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
    constexpr TPoint& operator-=(const TPoint& other)
    {
        x -= other.x;
        y -= other.y;
        return *this;
    }
    constexpr bool operator==(const TPoint& other) const = default;

    T x{};
    T y{};
};

using Point = TPoint<int>;

/// The text form: x and y separated by one blank.
template <typename T> std::ostream& operator<<(std::ostream& out, const TPoint<T>& point)
{
    return out << point.x << ' ' << point.y;
}
