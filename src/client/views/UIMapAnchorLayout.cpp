/*
 * Turns a request to pin a widget to a map square into position anchors, one for each edge, which
 * the base layout stores. Centring and filling go through the single-edge call, so its check for a
 * missing widget covers them too.
 */
#include "client/views/UIMapAnchorLayout.h"

#include "client/views/UIPositionAnchor.h"

void UIMapAnchorLayout::addPositionAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge,
                                          const Position& position, Fw::AnchorEdge hookedEdge)
{
    if (anchoredWidget)
        addAnchor(anchoredWidget, std::make_shared<UIPositionAnchor>(anchoredEdge, position, hookedEdge));
}

void UIMapAnchorLayout::centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& position)
{
    addPositionAnchor(anchoredWidget, Fw::AnchorHorizontalCenter, position, Fw::AnchorHorizontalCenter);
    addPositionAnchor(anchoredWidget, Fw::AnchorVerticalCenter, position, Fw::AnchorVerticalCenter);
}

void UIMapAnchorLayout::fillPosition(const UIWidgetPtr& anchoredWidget, const Position& position)
{
    // With all four edges hooked to their counterparts, the widget takes the square's size as well
    // as its place.
    addPositionAnchor(anchoredWidget, Fw::AnchorLeft, position, Fw::AnchorLeft);
    addPositionAnchor(anchoredWidget, Fw::AnchorRight, position, Fw::AnchorRight);
    addPositionAnchor(anchoredWidget, Fw::AnchorTop, position, Fw::AnchorTop);
    addPositionAnchor(anchoredWidget, Fw::AnchorBottom, position, Fw::AnchorBottom);
}
