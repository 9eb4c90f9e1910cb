#pragma once

#include "framework/ui/UIBoxLayout.h"

/// Children from left to right, or from the right edge leftwards with align-right.
class UIHorizontalLayout : public UIBoxLayout
{
public:
    using UIBoxLayout::UIBoxLayout;

    void applyStyle(const QvMLNodePtr& styleNode) override;
    bool isUIHorizontalLayout() const override { return true; }

    void setAlignRight(bool alignRight);
    bool isAlignRight() const { return m_alignRight; }

protected:
    bool internalUpdate() override { return placeChildren(true, m_alignRight); }

private:
    bool m_alignRight = false;
};
