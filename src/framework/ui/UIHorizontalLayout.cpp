/*
 * Adds align-right to the box layout's style tags; it is the direction internalUpdate() hands to
 * placeChildren().
 */
#include "framework/ui/UIHorizontalLayout.h"

void UIHorizontalLayout::applyStyle(const QvMLNodePtr& styleNode)
{
    UIBoxLayout::applyStyle(styleNode);
    for (const QvMLNodePtr& node : styleNode->children())
        if (node->tag() == "align-right")
            setAlignRight(node->value<bool>());
}

void UIHorizontalLayout::setAlignRight(bool alignRight)
{
    m_alignRight = alignRight;
    update();
}
