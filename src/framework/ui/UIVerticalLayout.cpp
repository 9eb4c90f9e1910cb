/*
 * Reads the align-bottom style key into the flag that picks the stacking direction.
 */
#include "framework/ui/UIVerticalLayout.h"

void UIVerticalLayout::applyStyle(const QvMLNodePtr& styleNode)
{
    UIBoxLayout::applyStyle(styleNode);
    for (const QvMLNodePtr& node : styleNode->children())
        if (node->tag() == "align-bottom")
            setAlignBottom(node->value<bool>());
}

void UIVerticalLayout::setAlignBottom(bool alignBottom)
{
    m_alignBottom = alignBottom;
    // Runs even when the value is unchanged.
    update();
}
