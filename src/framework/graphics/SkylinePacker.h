#pragma once

#include "framework/util/point.h"

#include <optional>
#include <vector>

/// Bottom-left skyline packing of rectangles into one page: the skyline is the lowest free row above
/// each stretch of columns, and a block goes where it lands lowest, leftmost among equals.
class SkylinePacker
{
public:
    struct Segment
    {
        int x;
        int y;
        int width;
        bool operator==(const Segment&) const = default;
    };

    SkylinePacker(int width, int height);

    /// Where a w x h block goes, or nothing when it fits nowhere.
    std::optional<Point> insert(int w, int h);
    /// Back to one empty stretch.
    void reset();

    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::vector<Segment>& skyline() const { return m_skyline; }

private:
    int m_width;
    int m_height;
    std::vector<Segment> m_skyline;
};
