#pragma once

#include "framework/core/const.h"
#include "framework/ui/UIAnchor.h"
#include "framework/ui/UILayout.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

/// Places each child by its anchors. Groups are kept in the order their widgets were first anchored,
/// so that placing order, and any report of an anchor cycle, is the same on every run.
class UIAnchorLayout : public UILayout
{
public:
    using UILayout::UILayout;

    void addAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId,
                   Fw::AnchorEdge hookedEdge);
    /// Puts an anchor of any kind into the widget's group, replacing the one of its anchored edge.
    void addAnchor(const UIWidgetPtr& anchoredWidget, const UIAnchorPtr& anchor);
    void removeAnchors(const UIWidgetPtr& anchoredWidget);
    bool hasAnchors(const UIWidget* anchoredWidget) const { return m_groupIndex.count(anchoredWidget) != 0; }
    void centerIn(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId);
    void fill(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId);

    void addWidget(const UIWidgetPtr& widget) override { update(); }
    void removeWidget(const UIWidgetPtr& widget) override { removeAnchors(widget); }
    bool isUIAnchorLayout() const override { return true; }

protected:
    bool internalUpdate() override;
    /// Places one widget after the widgets it hooks to; `first` is the widget that began the chain.
    virtual bool updateWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group, UIWidgetPtr first);

private:
    UIAnchorGroupPtr findGroup(const UIWidget* widget) const;

    std::vector<std::pair<UIWidgetPtr, UIAnchorGroupPtr>> m_groups; ///< in order of first anchoring
    std::unordered_map<const UIWidget*, UIAnchorGroupPtr> m_groupIndex;
};
