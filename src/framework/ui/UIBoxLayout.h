#pragma once

#include "framework/ui/UILayout.h"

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
};
