#pragma once

#include "framework/util/color.h"

/// Whether two colours are equal as `==` compares them, told first by their channels: an exact match,
/// the common case of an untinted thing, needs no conversion to bytes.
inline bool sameColor(const Color& a, const Color& b)
{
    return (a.r() == b.r() && a.g() == b.g() && a.b() == b.b() && a.a() == b.a()) || a == b;
}
