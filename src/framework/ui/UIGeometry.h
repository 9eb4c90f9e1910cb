#pragma once

#include "framework/util/point.h"
#include "framework/util/rect.h"
#include "framework/util/size.h"

#include <algorithm>
#include <cstdint>

/// Widget coordinates, margins, paddings and offsets stay within ±kMaxUiCoordinate (far beyond any
/// screen), so that layouts may add a few of them in int without leaving its range.
constexpr int kMaxUiCoordinate = 1 << 28;

inline int clampUiCoordinate(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, -kMaxUiCoordinate, kMaxUiCoordinate));
}

inline Rect clampedUiRect(int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    return Rect(Point(clampUiCoordinate(x1), clampUiCoordinate(y1)),
                Point(clampUiCoordinate(x2), clampUiCoordinate(y2)));
}

/// The rect moved so that its top-left is at `position`, its size kept.
inline Rect movedUiRect(const Rect& rect, const Point& position)
{
    return clampedUiRect(position.x, position.y, int64_t(position.x) + rect.right() - int64_t(rect.left()),
                         int64_t(position.y) + rect.bottom() - int64_t(rect.top()));
}

/// The rect with x2 = x1 + width - 1, its other corners kept.
inline Rect withUiWidth(const Rect& rect, int width)
{
    return clampedUiRect(rect.left(), rect.top(), int64_t(rect.left()) + width - 1, rect.bottom());
}

/// The rect with y2 = y1 + height - 1, its other corners kept.
inline Rect withUiHeight(const Rect& rect, int height)
{
    return clampedUiRect(rect.left(), rect.top(), rect.right(), int64_t(rect.top()) + height - 1);
}

inline Rect clampedUiRect(const Rect& rect)
{
    return clampedUiRect(rect.left(), rect.top(), rect.right(), rect.bottom());
}

inline Rect withUiSize(const Rect& rect, const Size& size)
{
    return withUiHeight(withUiWidth(rect, size.width()), size.height());
}
