/*
 * Places a block by trying the left edge of every skyline segment, keeping the lowest resting row
 * and raising the skyline over the chosen columns. The segments run left to right and cover the
 * page's width without gaps or overlaps; insert relies on that and restores it before returning.
 * Space buried beneath a block is not offered again until reset.
 */
#include "framework/graphics/SkylinePacker.h"

#include <algorithm>

SkylinePacker::SkylinePacker(int width, int height) : m_width(width), m_height(height)
{
    reset();
}

void SkylinePacker::reset()
{
    m_skyline.assign(1, Segment{0, 0, m_width});
}

std::optional<Point> SkylinePacker::insert(int w, int h)
{
    if (w < 1 || h < 1 || w > m_width || h > m_height)
        return std::nullopt;

    int bestY = m_height + 1;
    int bestX = 0;
    size_t bestIndex = m_skyline.size();
    for (size_t i = 0; i < m_skyline.size(); ++i) {
        const int x = m_skyline[i].x;
        if (x + w > m_width)
            continue;
        // The block rests on the highest segment it spans.
        int y = 0;
        int covered = 0;
        for (size_t j = i; j < m_skyline.size() && covered < w; ++j) {
            y = std::max(y, m_skyline[j].y);
            covered += m_skyline[j].width;
        }
        if (y + h > m_height)
            continue;
        if (y < bestY || (y == bestY && x < bestX)) {
            bestY = y;
            bestX = x;
            bestIndex = i;
        }
    }
    if (bestIndex == m_skyline.size())
        return std::nullopt;

    m_skyline.insert(m_skyline.begin() + std::ptrdiff_t(bestIndex), Segment{bestX, bestY + h, w});
    const int right = bestX + w;
    for (size_t i = bestIndex + 1; i < m_skyline.size();) {
        Segment& segment = m_skyline[i];
        if (segment.x >= right)
            break;
        const int segmentRight = segment.x + segment.width;
        if (segmentRight > right) {
            // The width shrinks before x moves, because it needs the old x: on an empty page 10
            // wide, a 4 x 3 block leaves {0, 3, 4} and {4, 0, 6}.
            segment.width -= right - segment.x;
            segment.x = right;
            break;
        }
        m_skyline.erase(m_skyline.begin() + std::ptrdiff_t(i));
    }
    // Joins neighbours of equal height. The index stays put after a merge, since the widened
    // segment may match the next one too.
    for (size_t i = 0; i + 1 < m_skyline.size();) {
        Segment& segment = m_skyline[i];
        const Segment& next = m_skyline[i + 1];
        if (segment.y == next.y && segment.x + segment.width == next.x) {
            segment.width += next.width;
            m_skyline.erase(m_skyline.begin() + std::ptrdiff_t(i + 1));
        } else {
            ++i;
        }
    }
    return Point(bestX, bestY);
}
