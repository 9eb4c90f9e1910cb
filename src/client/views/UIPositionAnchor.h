#pragma once

#include "client/common/Position.h"

#include "framework/ui/UIAnchor.h"

/// An anchor whose hooked point is an edge of a map square as a minimap shows it: the square's
/// rectangle moves with the minimap's camera and zoom, and so does the anchored widget.
class UIPositionAnchor : public UIAnchor
{
public:
    UIPositionAnchor(Fw::AnchorEdge anchoredEdge, const Position& hookedPosition, Fw::AnchorEdge hookedEdge)
        : UIAnchor(anchoredEdge, std::string(), hookedEdge), m_hookedPosition(hookedPosition)
    {}

    /// The minimap itself, which is the anchored widget's parent.
    UIWidgetPtr getHookedWidget(const UIWidgetPtr& widget, const UIWidgetPtr& parentWidget) const override;
    /// The hooked edge of the square's rectangle on the minimap, with no scroll offset taken off; 0
    /// when the square is not on the minimap's floor, or the hooked widget is no minimap.
    int getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parentWidget) const override;

    const Position& getHookedPosition() const { return m_hookedPosition; }

private:
    Position m_hookedPosition;
};
