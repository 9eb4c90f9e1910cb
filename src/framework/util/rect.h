#pragma once

#include "framework/util/point.h"
#include "framework/util/size.h"

#include <algorithm>
#include <ostream>
#include <utility>

/// A rectangle kept as its two inner corners, so the width is right - left + 1. The default rectangle
/// (0, 0, -1, -1) is invalid; a one-pixel rectangle has equal corners.
template <typename T> class TRect
{
public:
    constexpr TRect() = default;
    constexpr TRect(T x, T y, T width, T height) : m_x1(x), m_y1(y), m_x2(x + width - 1), m_y2(y + height - 1) {}
    constexpr TRect(const TPoint<T>& topLeft, const TSize<T>& size)
        : TRect(topLeft.x, topLeft.y, size.width(), size.height())
    {}
    constexpr TRect(const TPoint<T>& topLeft, const TPoint<T>& bottomRight)
        : m_x1(topLeft.x), m_y1(topLeft.y), m_x2(bottomRight.x), m_y2(bottomRight.y)
    {}

    constexpr bool isValid() const { return m_x2 >= m_x1 && m_y2 >= m_y1; }
    constexpr bool isNull() const { return m_x2 == m_x1 - 1 && m_y2 == m_y1 - 1; }
    constexpr bool isEmpty() const { return m_x1 > m_x2 || m_y1 > m_y2; }

    constexpr T left() const { return m_x1; }
    constexpr T top() const { return m_y1; }
    constexpr T right() const { return m_x2; }
    constexpr T bottom() const { return m_y2; }
    constexpr T x() const { return m_x1; }
    constexpr T y() const { return m_y1; }
    constexpr T width() const { return m_x2 - m_x1 + 1; }
    constexpr T height() const { return m_y2 - m_y1 + 1; }
    constexpr TPoint<T> topLeft() const { return {m_x1, m_y1}; }
    constexpr TPoint<T> bottomRight() const { return {m_x2, m_y2}; }
    constexpr TSize<T> size() const { return {width(), height()}; }

    constexpr void setLeft(T x) { m_x1 = x; }
    constexpr void setTop(T y) { m_y1 = y; }
    constexpr void setRight(T x) { m_x2 = x; }
    constexpr void setBottom(T y) { m_y2 = y; }
    constexpr void setWidth(T width) { m_x2 = m_x1 + width - 1; }
    constexpr void setHeight(T height) { m_y2 = m_y1 + height - 1; }
    constexpr void setSize(const TSize<T>& size)
    {
        setWidth(size.width());
        setHeight(size.height());
    }
    /// Moves the rectangle so its top-left corner lands on (x, y), keeping its size.
    constexpr void moveTo(T x, T y)
    {
        m_x2 += x - m_x1;
        m_y2 += y - m_y1;
        m_x1 = x;
        m_y1 = y;
    }
    constexpr void translate(const TPoint<T>& offset)
    {
        m_x1 += offset.x;
        m_y1 += offset.y;
        m_x2 += offset.x;
        m_y2 += offset.y;
    }
    /// Moves the rectangle, keeping its size, to lie inside `outer`: right and bottom edges first, then
    /// left and top, so that one larger than `outer` keeps its left and top edges inside. Nothing moves
    /// when either rectangle is empty.
    constexpr void bind(const TRect& outer)
    {
        if (isEmpty() || outer.isEmpty())
            return;
        if (m_x2 > outer.m_x2)
            translate({outer.m_x2 - m_x2, 0});
        if (m_y2 > outer.m_y2)
            translate({0, outer.m_y2 - m_y2});
        if (m_x1 < outer.m_x1)
            translate({outer.m_x1 - m_x1, 0});
        if (m_y1 < outer.m_y1)
            translate({0, outer.m_y1 - m_y1});
    }

    /// Inclusive on all four edges. A rectangle turned inside out by more than one pixel (x2 < x1 - 1)
    /// still contains the points between its edges; one of width or height 0 contains none.
    constexpr bool contains(const TPoint<T>& point) const
    {
        return inRange(point.x, m_x1, m_x2) && inRange(point.y, m_y1, m_y2);
    }

    /// The overlap of the two, invalid when they do not overlap. A null rectangle (width and height 0)
    /// stands for no limit: the other one is the result. Inside-out rectangles are put right first.
    constexpr TRect intersection(const TRect& other) const
    {
        if (isNull())
            return other;
        if (other.isNull())
            return *this;
        const TRect a = normalized(), b = other.normalized();
        TRect result;
        result.m_x1 = std::max(a.m_x1, b.m_x1);
        result.m_y1 = std::max(a.m_y1, b.m_y1);
        result.m_x2 = std::min(a.m_x2, b.m_x2);
        result.m_y2 = std::min(a.m_y2, b.m_y2);
        return result;
    }

    /// Moves the rectangle, keeping x2 - x1 and y2 - y1, so that its centre is `point`.
    constexpr void moveCenter(const TPoint<T>& point)
    {
        moveTo(point.x - (m_x2 - m_x1) / 2, point.y - (m_y2 - m_y1) / 2);
    }
    constexpr TPoint<T> center() const { return {(m_x1 + m_x2) / 2, (m_y1 + m_y2) / 2}; }

    /// Moves the rectangle inside `outer` as an alignment value of the widgets' flags says (left 1,
    /// right 2, top 4, bottom 8, horizontal centre 16, vertical centre 32). Only the nine placements of
    /// an edge or corner with the other axis centred, or both centred, move it; any other value
    /// leaves it where it is.
    constexpr void alignIn(const TRect& outer, int align)
    {
        const T centreX = (outer.m_x1 + outer.m_x2) / 2 - (m_x2 - m_x1) / 2;
        const T centreY = (outer.m_y1 + outer.m_y2) / 2 - (m_y2 - m_y1) / 2;
        const T right = outer.m_x2 - (m_x2 - m_x1);
        const T bottom = outer.m_y2 - (m_y2 - m_y1);
        switch (align) {
        case 5: // top-left
            moveTo(outer.m_x1, outer.m_y1);
            break;
        case 6: // top-right
            moveTo(right, outer.m_y1);
            break;
        case 9: // bottom-left
            moveTo(outer.m_x1, bottom);
            break;
        case 10: // bottom-right
            moveTo(right, bottom);
            break;
        case 20: // top
            moveTo(centreX, outer.m_y1);
            break;
        case 24: // bottom
            moveTo(centreX, bottom);
            break;
        case 33: // left
            moveTo(outer.m_x1, centreY);
            break;
        case 34: // right
            moveTo(right, centreY);
            break;
        case 48: // centre
            moveCenter(outer.center());
            break;
        default:
            break;
        }
    }

    constexpr bool operator==(const TRect& other) const = default;

private:
    /// Corners swapped on an axis whose width (or height) is negative.
    constexpr TRect normalized() const
    {
        TRect r = *this;
        if (r.m_x2 < r.m_x1 - 1)
            std::swap(r.m_x1, r.m_x2);
        if (r.m_y2 < r.m_y1 - 1)
            std::swap(r.m_y1, r.m_y2);
        return r;
    }

    static constexpr bool inRange(T value, T first, T last)
    {
        if (last < first - 1)
            return value >= last && value <= first;
        return value >= first && value <= last;
    }

    T m_x1 = 0;
    T m_y1 = 0;
    T m_x2 = -1;
    T m_y2 = -1;
};

using Rect = TRect<int>;

/// The text form: x, y, width and height separated by single blanks.
template <typename T> std::ostream& operator<<(std::ostream& out, const TRect<T>& rect)
{
    return out << rect.x() << ' ' << rect.y() << ' ' << rect.width() << ' ' << rect.height();
}
