#pragma once

#include "framework/core/const.h"
#include "framework/ui/declarations.h"

#include <string>
#include <vector>

/// Puts one edge of a widget on an edge of another: its parent, its next or previous sibling, or a
/// sibling named by id.
class UIAnchor
{
public:
    UIAnchor(Fw::AnchorEdge anchoredEdge, std::string hookedWidgetId, Fw::AnchorEdge hookedEdge)
        : m_anchoredEdge(anchoredEdge), m_hookedEdge(hookedEdge), m_hookedWidgetId(std::move(hookedWidgetId))
    {}
    virtual ~UIAnchor() = default;

    Fw::AnchorEdge getAnchoredEdge() const { return m_anchoredEdge; }
    Fw::AnchorEdge getHookedEdge() const { return m_hookedEdge; }
    const std::string& getHookedWidgetId() const { return m_hookedWidgetId; }

    virtual UIWidgetPtr getHookedWidget(const UIWidgetPtr& widget, const UIWidgetPtr& parentWidget) const;
    /// The coordinate of the hooked edge; the parent's inner area, moved back by its scroll offset.
    virtual int getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parentWidget) const;

private:
    Fw::AnchorEdge m_anchoredEdge;
    Fw::AnchorEdge m_hookedEdge; ///< none disables the anchor
    std::string m_hookedWidgetId;
};

/// The anchors of one widget: at most one per anchored edge, in the order of first addition.
class UIAnchorGroup
{
public:
    /// Replaces the anchor of the same anchored edge in its place, or appends.
    void addAnchor(const UIAnchorPtr& anchor);
    const std::vector<UIAnchorPtr>& getAnchors() const { return m_anchors; }

    bool isUpdated() const { return m_updated; }
    void setUpdated(bool updated) { m_updated = updated; }
    bool isInProgress() const { return m_inProgress; }
    void setInProgress(bool inProgress) { m_inProgress = inProgress; }

private:
    std::vector<UIAnchorPtr> m_anchors;
    bool m_updated = true;
    /// Its widget is being placed; meeting it again means a cycle of anchors.
    bool m_inProgress = false;
};
