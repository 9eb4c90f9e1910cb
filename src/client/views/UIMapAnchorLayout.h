#pragma once

#include "client/common/Position.h"

#include "framework/ui/UIAnchorLayout.h"

/// The anchor layout a minimap gives itself: besides the anchors of any anchor layout, it pins edges
/// of its children to the rectangles of map squares (`UIPositionAnchor`).
class UIMapAnchorLayout : public UIAnchorLayout
{
public:
    using UIAnchorLayout::UIAnchorLayout;

    /// Puts the widget's edge on an edge of the square's rectangle, replacing the anchor of that edge;
    /// nothing without a widget.
    void addPositionAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, const Position& position,
                           Fw::AnchorEdge hookedEdge);
    void centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& position);
    void fillPosition(const UIWidgetPtr& anchoredWidget, const Position& position);
};

using UIMapAnchorLayoutPtr = std::shared_ptr<UIMapAnchorLayout>;
