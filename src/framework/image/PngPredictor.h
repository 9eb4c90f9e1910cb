#pragma once

#include <cstdint>
#include <cstdlib>

/// The Paeth predictor of PNG filter type 4: whichever of left, up and upper-left is closest to
/// left + up - upper-left, preferring them in that order.
inline uint8_t paethPredictor(int left, int up, int upLeft)
{
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
    if (pa <= pb && pa <= pc)
        return uint8_t(left);
    return uint8_t(pb <= pc ? up : upLeft);
}
