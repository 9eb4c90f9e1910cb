#pragma once

#include "framework/ui/UILayout.h"
#include "framework/util/point.h"
#include "framework/util/rect.h"

#include <cstdint>
#include <vector>

/// What a box layout's last placing of the children left, so that the next, mostly run when a window
/// being made gets one more child at the end, passes over the children it would leave where they are.
struct BoxPlacement
{
    /// One child, in the order of placing, as it stood once placed: where the line went on after it,
    /// and the room taken up to there.
    struct Placed
    {
        const UIWidget* child;
        uint64_t stamp; ///< the child's placement stamp once placed
        int64_t pos;
        int64_t extent;
    };
    /// What the placing of every child depends on besides the children themselves.
    const UIWidget* parent = nullptr;
    Rect pad;
    Point offset;
    int64_t spacing = 0;
    bool horizontal = false;
    bool reversed = false;
    /// From the first child on, as long as each stood where a placing would leave it.
    std::vector<Placed> children;
};

/// Lines up the visible children of its parent one after another; the horizontal and vertical
/// layouts choose the direction. Across the line a child is stretched to the parent's inner size, or,
/// with a fixed size, aligned by its text alignment. With fit-children the parent is resized along the
/// line to the children's extent, at the dispatcher's next run.
class UIBoxLayout : public UILayout
{
public:
    using UILayout::UILayout;

    void applyStyle(const QvMLNodePtr& styleNode) override;
    void addWidget(const UIWidgetPtr& widget) override { update(); }
    void removeWidget(const UIWidgetPtr& widget) override { update(); }
    bool isUIBoxLayout() const override { return true; }

    void setSpacing(int spacing);
    void setFitChildren(bool fitChildren);
    int getSpacing() const { return m_spacing; }
    bool isFitChildren() const { return m_fitChildren; }

protected:
    /// Places the visible children along x (horizontal) or y; `reversed` starts from the far edge
    /// with the last child.
    bool placeChildren(bool horizontal, bool reversed);

private:
    bool m_fitChildren = false;
    int m_spacing = 0; ///< pixels between two children
    BoxPlacement m_placement;
};
