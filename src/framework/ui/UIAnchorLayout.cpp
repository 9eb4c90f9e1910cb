/*
 * Places widgets by their anchors, each after the siblings it hooks to. Changing anchors asks for
 * an update; the update marks every group as not placed, then goes through them in order of first
 * anchoring. Placing a widget first recurses into hooked siblings that are still unplaced, so the
 * coordinates it reads are those of the current pass. Two flags on each group steer this: one
 * stops a widget from being placed twice, the other reveals cycles.
 */
#include "framework/ui/UIAnchorLayout.h"

#include "framework/core/Logger.h"
#include "framework/ui/UIWidget.h"

#include <algorithm>

UIAnchorGroupPtr UIAnchorLayout::findGroup(const UIWidget* widget) const
{
    const auto it = m_groupIndex.find(widget);
    return it == m_groupIndex.end() ? nullptr : it->second;
}

void UIAnchorLayout::addAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge,
                               const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge)
{
    if (anchoredWidget)
        addAnchor(anchoredWidget, std::make_shared<UIAnchor>(anchoredEdge, hookedWidgetId, hookedEdge));
}

void UIAnchorLayout::addAnchor(const UIWidgetPtr& anchoredWidget, const UIAnchorPtr& anchor)
{
    if (!anchoredWidget || !anchor)
        return;
    UIAnchorGroupPtr group = findGroup(anchoredWidget.get());
    if (!group) {
        group = std::make_shared<UIAnchorGroup>();
        // The ordered list and the index must hold the same widgets: lookups use the index,
        // placing uses the list.
        m_groups.emplace_back(anchoredWidget, group);
        m_groupIndex.emplace(anchoredWidget.get(), group);
    }
    group->addAnchor(anchor);
    update();
}

void UIAnchorLayout::removeAnchors(const UIWidgetPtr& anchoredWidget)
{
    // The list is searched only when the index held the widget, because erasing the end iterator
    // is undefined. The update runs in either case, since other widgets may hook to this one.
    if (m_groupIndex.erase(anchoredWidget.get()) != 0)
        m_groups.erase(std::find_if(m_groups.begin(), m_groups.end(),
                                    [&anchoredWidget](const auto& entry) { return entry.first == anchoredWidget; }));
    update();
}

void UIAnchorLayout::centerIn(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId)
{
    addAnchor(anchoredWidget, Fw::AnchorHorizontalCenter, hookedWidgetId, Fw::AnchorHorizontalCenter);
    addAnchor(anchoredWidget, Fw::AnchorVerticalCenter, hookedWidgetId, Fw::AnchorVerticalCenter);
}

// On a widget without earlier anchors, left and top move the rect, then right and bottom stretch
// it, so it takes the hooked area less its margins.
void UIAnchorLayout::fill(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId)
{
    addAnchor(anchoredWidget, Fw::AnchorLeft, hookedWidgetId, Fw::AnchorLeft);
    addAnchor(anchoredWidget, Fw::AnchorRight, hookedWidgetId, Fw::AnchorRight);
    addAnchor(anchoredWidget, Fw::AnchorTop, hookedWidgetId, Fw::AnchorTop);
    addAnchor(anchoredWidget, Fw::AnchorBottom, hookedWidgetId, Fw::AnchorBottom);
}

bool UIAnchorLayout::internalUpdate()
{
    // All flags are cleared before the first placing, so that a chain can tell stale widgets from
    // placed ones.
    for (const auto& [widget, group] : m_groups)
        group->setUpdated(false);

    // A placed widget's own layout and scripts may change the groups meanwhile.
    const auto groups = m_groups;
    bool changed = false;
    // The flag is read at each turn: a widget already placed through another's chain is skipped.
    for (const auto& [widget, group] : groups)
        if (!group->isUpdated() && updateWidget(widget, group, nullptr))
            changed = true;
    return changed;
}

bool UIAnchorLayout::updateWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group, UIWidgetPtr first)
{
    const UIWidgetPtr parent = getParentWidget();
    if (!parent)
        return false;

    // Meeting the chain's first widget, or any widget still being placed, is a cycle: without the
    // second test a cycle that does not pass through the first widget would recurse for ever.
    if (widget == first || group->isInProgress()) {
        g_logger.error("child '{}' of parent widget '{}' is recursively anchored to itself, please fix this",
                       widget->getId(), parent->getId());
        // The caller goes on with the rect this widget has now, so a cycle ends with a report
        // instead of endless recursion.
        return false;
    }
    if (!first)
        first = widget;

    group->setInProgress(true);
    // Starting from the current rect keeps position and size on an axis that has no working
    // anchor.
    Rect rect = widget->getRect();
    bool verticalMoved = false;
    bool horizontalMoved = false;

    // A copy, because placing a hooked widget can run handlers that change this group's anchors.
    const auto anchors = group->getAnchors();
    for (const UIAnchorPtr& anchor : anchors) {
        if (anchor->getHookedEdge() == Fw::AnchorNone)
            continue;
        const UIWidgetPtr hooked = anchor->getHookedWidget(widget, parent);
        if (!hooked)
            continue;
        // The parent is not placed by this layout, so its rect is taken as it stands.
        if (hooked != parent) {
            const UIAnchorGroupPtr hookedGroup = findGroup(hooked.get());
            if (hookedGroup && !hookedGroup->isUpdated())
                updateWidget(hooked, hookedGroup, first);
        }

        const int point = anchor->getHookedPoint(hooked, parent);
        switch (anchor->getAnchoredEdge()) {
        case Fw::AnchorTop: {
            const int y = point + widget->getMarginTop();
            // The first anchor on an axis moves the rect and keeps its size; a later edge anchor
            // moves only its own edge. Rows 0 to 19 with top at 10 become 10 to 29, and a bottom
            // at 49 then stretches them to 10 to 49.
            if (verticalMoved) {
                rect.setTop(y);
            } else {
                rect.moveTo(rect.left(), y);
                verticalMoved = true;
            }
            break;
        }
        case Fw::AnchorBottom: {
            const int y = point - widget->getMarginBottom();
            if (verticalMoved) {
                rect.setBottom(y);
            } else {
                // Moves by the distance the bottom edge must travel: rows 0 to 19 with y = 49
                // shift by 30, to 30 to 49.
                rect.moveTo(rect.left(), rect.top() + (y - rect.bottom()));
                verticalMoved = true;
            }
            break;
        }
        case Fw::AnchorLeft: {
            const int x = point + widget->getMarginLeft();
            if (horizontalMoved) {
                rect.setLeft(x);
            } else {
                rect.moveTo(x, rect.top());
                horizontalMoved = true;
            }
            break;
        }
        case Fw::AnchorRight: {
            const int x = point - widget->getMarginRight();
            if (horizontalMoved) {
                rect.setRight(x);
            } else {
                rect.moveTo(rect.left() + (x - rect.right()), rect.top());
                horizontalMoved = true;
            }
            break;
        }
        case Fw::AnchorVerticalCenter: {
            // The margins shift the centre by their difference. With point 50, margins 6 and 2 and
            // rows 0 to 19, y is 50 + 6 - 2 - 9 = 45. A centre anchor moves the rect even after
            // another anchor has placed it.
            const int y = point + widget->getMarginTop() - widget->getMarginBottom() - (rect.bottom() - rect.top()) / 2;
            rect.moveTo(rect.left(), y);
            verticalMoved = true;
            break;
        }
        case Fw::AnchorHorizontalCenter: {
            const int x = point + widget->getMarginLeft() - widget->getMarginRight() - (rect.right() - rect.left()) / 2;
            rect.moveTo(x, rect.top());
            horizontalMoved = true;
            break;
        }
        default:
            break;
        }
    }

    // Nothing between raising this flag and here may return early, or the next pass would report a
    // cycle that does not exist.
    group->setInProgress(false);
    const bool changed = widget->setRect(rect);
    // Set even when the rect stayed the same, so widgets hooked to this one read it without
    // placing it again.
    group->setUpdated(true);
    return changed;
}
