/*
 * Chooses texture sizes and packs rectangles into rows without overlap. Each packed position keeps
 * its source's remainder modulo the alignment, and two free pixels separate neighbours.
 */
#include "client/draw/FramePacking.h"

#include <algorithm>
#include <cmath>

namespace framepacking {

namespace {

/// The smallest position above `after` that leaves `source` modulo `alignment` unchanged.
int alignedAfter(int after, int source, int alignment)
{
    // The double modulo keeps remainders positive for negative input. For after 4, source 3 and
    // alignment 8, first is 5 and the step is 6, giving 11, which again leaves 3.
    const int wanted = ((source % alignment) + alignment) % alignment;
    const int first = after + 1;
    return first + (((wanted - first) % alignment) + alignment) % alignment;
}

} // namespace

int powerOfTwoAtLeast(int value)
{
    // Values of 1 or less give 1.
    int result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

Size scratchTiles(int cellWidth, int cellHeight, long long needed)
{
    // This maximum is also the answer when no size holds `needed`. Cell sizes must be above 0, or
    // the doubling never ends.
    int bestWidth = kMaxScratchTiles, bestHeight = kMaxScratchTiles;
    for (int w = cellWidth; w <= kMaxScratchTiles; w *= 2) {
        for (int h = cellHeight; h <= kMaxScratchTiles; h *= 2) {
            const long long area = (long long)w * h;
            const long long bestArea = (long long)bestWidth * bestHeight;
            if (area < needed)
                continue;
            // Among equal areas the smaller sum wins: 4 x 4 is preferred to 2 x 8.
            if (area < bestArea || (area == bestArea && w + h < bestWidth + bestHeight)) {
                bestWidth = w;
                bestHeight = h;
            }
        }
    }
    return {bestWidth, bestHeight};
}

std::vector<Rect> packRects(const std::vector<Rect>& rects, int alignment)
{
    const int a = std::max(alignment, 1);
    // Invalid rectangles keep this empty result, so indexes match the input.
    std::vector<Rect> packed(rects.size(), Rect(Point(0, 0), Point(-1, -1)));

    std::vector<size_t> order;
    long long area = 0;
    int rowLimit = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        if (!r.isValid())
            continue;
        order.push_back(i);
        const int width = r.right() - r.left(), height = r.bottom() - r.top();
        area += (long long)(a / 2 + height + 3) * (width + a / 2 + 3);
        // alignedAfter(0, ...) is at most the alignment, so even the widest rectangle fits a row
        // of its own.
        rowLimit = std::max(rowLimit, a + width + 2);
    }
    // Tallest first wastes less height per row; equal heights keep their input order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t l, size_t r) { return rects[l].height() > rects[r].height(); });
    rowLimit = std::max(rowLimit, int(std::ceil(std::sqrt(double(area)))));

    int cursor = 0, rowTop = 0, rowHeight = 0;
    bool placed = false;
    for (const size_t i : order) {
        const Rect& source = rects[i];
        const int width = source.right() - source.left(), height = source.bottom() - source.top();
        int x = alignedAfter(cursor, source.left(), a);
        // Nothing placed yet means the row is empty, and a new one would gain nothing.
        if (x + width + 2 > rowLimit && placed) {
            rowTop += rowHeight;
            rowHeight = 0;
            x = alignedAfter(0, source.left(), a);
        }
        const int y = alignedAfter(rowTop, source.top(), a);
        packed[i] = Rect(Point(x, y), Point(x + width, y + height));
        cursor = x + width + 2;
        // Measured from the row's top, including the shift that alignment added.
        rowHeight = std::max(rowHeight, (y - rowTop) + height + 2);
        placed = true;
    }
    return packed;
}

} // namespace framepacking
