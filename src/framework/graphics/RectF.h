#pragma once

#include "framework/util/rect.h"

/// Float rectangles and points of the painter. Like `Rect`, the width is right - left + 1.
using PointF = TPoint<float>;
using SizeF = TSize<float>;
using RectF = TRect<float>;
