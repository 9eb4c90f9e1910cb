#pragma once

#include "framework/ui/UIWidget.h"

#include <array>
#include <vector>

/// A rectangle in the background colour that empties clockwise from twelve o'clock as its percent
/// grows: whole at 0, gone at 100.
class UIProgressRect : public UIWidget
{
public:
    struct Triangle
    {
        Point a, b, c;
        bool operator==(const Triangle&) const = default;
    };

    void drawSelf(Fw::DrawPane drawPane) override;

    /// Kept within 0 to 100; a value that is not above 0, not a number included, gives 0.
    void setPercent(float percent);
    float getPercent() const { return m_percent; }

    /// The up to five triangles that cover what is left of `rect` at `percent`, from the top-right
    /// piece clockwise round to the top-left one.
    static std::vector<Triangle> remainingTriangles(const Rect& rect, float percent);

protected:
    void onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode) override;

private:
    float m_percent = 0.0f;
};
