#pragma once

#include "framework/ui/UIBoxLayout.h"

/// Children from top to bottom, or from the bottom edge upwards with align-bottom.
class UIVerticalLayout : public UIBoxLayout
{
public:
    using UIBoxLayout::UIBoxLayout;

    void applyStyle(const QvMLNodePtr& styleNode) override;
    bool isUIVerticalLayout() const override { return true; }

    void setAlignBottom(bool alignBottom);
    bool isAlignBottom() const { return m_alignBottom; }

protected:
    bool internalUpdate() override { return placeChildren(false, m_alignBottom); }

private:
    bool m_alignBottom = false;
};
