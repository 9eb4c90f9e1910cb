#include "framework/ui/UIBoxLayout.h"

#include "framework/core/EventDispatcher.h"
#include "framework/ui/UIWidget.h"

#include <algorithm>
#include <boost/container/small_vector.hpp>

namespace {

/// One axis of a rect or an edge set: `start` and `end` are the low and high coordinates along it.
struct Span
{
    int64_t start;
    int64_t end;
};

Span alongOf(const Rect& rect, bool horizontal)
{
    return horizontal ? Span{rect.left(), rect.right()} : Span{rect.top(), rect.bottom()};
}

/// The room a step along the line takes. A reversed line steps backwards, so its steps count negated:
/// in both directions the extent is the sum of the margins, sizes and spacings, and a negative margin
/// takes room away.
template <bool reversed> int64_t roomOf(int64_t step)
{
    return reversed ? -step : step;
}

/// Where the placing of the children can start: after the children, from the first on, that stand
/// as the last placing left them, in the same frame. Sets `pos` and `extent` as the line stands after
/// them, and drops what the memo knew of the children from there on.
template <bool horizontal, bool reversed>
size_t resumePlacement(BoxPlacement& memo, const UIWidget& parent, const UIWidgetList& list, const Rect& pad,
                       const Point& offset, int64_t spacing, int64_t& pos, int64_t& extent)
{
    if (memo.parent != &parent || memo.pad != pad || memo.offset != offset || memo.spacing != spacing ||
        memo.horizontal != horizontal || memo.reversed != reversed) {
        memo.parent = &parent;
        memo.pad = pad;
        memo.offset = offset;
        memo.spacing = spacing;
        memo.horizontal = horizontal;
        memo.reversed = reversed;
        memo.children.clear();
        return 0;
    }
    const size_t count = list.size();
    size_t start = 0;
    // A child whose stamp is unchanged has nothing changed that its placing reads: placed anew after
    // the same children, it would stay where it is, and the line would go on from the same point.
    for (; start < count && start < memo.children.size(); ++start) {
        const BoxPlacement::Placed& placed = memo.children[start];
        const UIWidget* child = list[reversed ? count - 1 - start : start].get();
        if (placed.child != child || placed.stamp != child->getPlacementStamp())
            break;
    }
    memo.children.resize(start);
    if (start > 0) {
        pos = memo.children.back().pos;
        extent = memo.children.back().extent;
    }
    return start;
}

/// The placing of a box layout's children along one axis in one direction, a loop for each of the
/// four ways: a window being made places every row's children once for each child it gets.
template <bool horizontal, bool reversed>
bool placeAlong(const UIWidgetPtr& parent, int64_t spacing, bool fitChildren, BoxPlacement& memo)
{
    // The children are placed as the list stood when the update began. Moving a child may run
    // handlers that change the list, so the rest of it is copied before the first child that moves;
    // the children before it, already in place, are only read. A window being made runs this for
    // every child added, and mostly only that child moves.
    const UIWidgetList& list = parent->getChildren();
    const size_t count = list.size();
    boost::container::small_vector<UIWidgetPtr, 32> rest;
    size_t restFrom = count;

    const Rect pad = parent->getPaddingRect();
    const Span along = alongOf(pad, horizontal);
    const Span across = alongOf(pad, !horizontal);
    const Point offset = parent->getVirtualOffset();
    // 64 bits: styles and scripts may give sizes and margins whose sums leave the int range.
    int64_t pos = reversed ? along.end : along.start;
    int64_t extent = 0;
    bool changed = false;
    const size_t start = resumePlacement<horizontal, reversed>(memo, *parent, list, pad, offset, spacing, pos, extent);
    // The memo goes on only while each child ends where a placing would leave it again.
    bool remembering = true;

    for (size_t i = start; i < count; ++i) {
        const UIWidget* child = i >= restFrom ? rest[i - restFrom].get() : list[reversed ? count - 1 - i : i].get();
        if (!child->isExplicitlyVisible()) {
            if (remembering)
                memo.children.push_back({child, child->getPlacementStamp(), pos, extent});
            continue;
        }
        const int64_t length = horizontal ? child->getWidth() : child->getHeight();
        int64_t thickness = horizontal ? child->getHeight() : child->getWidth();
        const int64_t marginBefore = horizontal ? child->getMarginLeft() : child->getMarginTop();
        const int64_t marginAfter = horizontal ? child->getMarginRight() : child->getMarginBottom();
        const int64_t crossBefore = horizontal ? child->getMarginTop() : child->getMarginLeft();
        const int64_t crossAfter = horizontal ? child->getMarginBottom() : child->getMarginRight();

        int64_t step = reversed ? -length - marginAfter : marginBefore;
        pos += step;
        extent += roomOf<reversed>(step);

        const bool fixedSize = child->isFixedSize();
        int64_t crossStart;
        if (fixedSize) {
            const int align = child->getTextAlign();
            const int startFlag = horizontal ? Fw::AlignTop : Fw::AlignLeft;
            if (align & startFlag)
                crossStart = across.start + crossBefore;
            else if (horizontal && (align & Fw::AlignBottom))
                crossStart = std::max(across.start, across.end - crossAfter - thickness);
            else
                crossStart = std::max(
                    across.start,
                    across.start + ((across.end - across.start) - crossBefore - crossAfter - (thickness - 1)) / 2);
        } else {
            thickness = (across.end - across.start + 1) - crossBefore - crossAfter;
            crossStart = across.start + (crossBefore + crossAfter) / 2;
        }

        const int64_t alongStart = pos - (horizontal ? offset.x : offset.y);
        const int64_t crossFirst = crossStart - (horizontal ? offset.y : offset.x);
        const int x1 = clampUiCoordinate(horizontal ? alongStart : crossFirst);
        const int y1 = clampUiCoordinate(horizontal ? crossFirst : alongStart);
        const int x2 = clampUiCoordinate(int64_t(x1) + (horizontal ? length : thickness) - 1);
        const int y2 = clampUiCoordinate(int64_t(y1) + (horizontal ? thickness : length) - 1);
        // The rect is within range already: setRect would do nothing else for a child in place.
        const Rect rect(Point(x1, y1), Point(x2, y2));
        if (rect != child->getRect()) {
            if (restFrom == count) {
                restFrom = i;
                if constexpr (reversed)
                    rest.assign(list.rbegin() + std::ptrdiff_t(i), list.rend());
                else
                    rest.assign(list.begin() + std::ptrdiff_t(i), list.end());
            }
            changed |= rest[i - restFrom]->setRect(rect);
        }

        const int64_t placedLength = horizontal ? child->getWidth() : child->getHeight();
        step = reversed ? -marginBefore - spacing : marginAfter + placedLength + spacing;
        pos += step;
        extent += roomOf<reversed>(step);

        // Placed again with nothing changed, the child would read the sizes it has now: the same
        // place only when they are those it was placed with (setRect may have clamped them, or a
        // handler it ran moved the child).
        if (remembering) {
            const int64_t placedThickness = horizontal ? child->getHeight() : child->getWidth();
            remembering =
                child->getRect() == rect && placedLength == length && (!fixedSize || placedThickness == thickness);
            if (remembering)
                memo.children.push_back({child, child->getPlacementStamp(), pos, extent});
        }
    }

    extent += horizontal ? int64_t(parent->getPaddingLeft()) + parent->getPaddingRight()
                         : int64_t(parent->getPaddingTop()) + parent->getPaddingBottom();
    extent -= spacing;

    const int64_t current = horizontal ? parent->getWidth() : parent->getHeight();
    if (fitChildren && extent != current) {
        // The parent is resized after this update, not during it.
        g_dispatcher.addEvent([parent, size = clampUiCoordinate(extent)] {
            Rect rect = parent->getRect();
            if constexpr (horizontal)
                rect.setRight(clampUiCoordinate(int64_t(rect.left()) + size - 1));
            else
                rect.setBottom(clampUiCoordinate(int64_t(rect.top()) + size - 1));
            parent->setRect(rect);
        });
    }
    return changed;
}

} // namespace

void UIBoxLayout::applyStyle(const QvMLNodePtr& styleNode)
{
    for (const QvMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "spacing")
            setSpacing(node->value<int>());
        else if (node->tag() == "fit-children")
            setFitChildren(node->value<bool>());
    }
}

void UIBoxLayout::setSpacing(int spacing)
{
    m_spacing = spacing;
    update();
}

void UIBoxLayout::setFitChildren(bool fitChildren)
{
    m_fitChildren = fitChildren;
    update();
}

bool UIBoxLayout::placeChildren(bool horizontal, bool reversed)
{
    const UIWidgetPtr parent = getParentWidget();
    if (!parent)
        return false;
    if (horizontal)
        return reversed ? placeAlong<true, true>(parent, m_spacing, m_fitChildren, m_placement)
                        : placeAlong<true, false>(parent, m_spacing, m_fitChildren, m_placement);
    return reversed ? placeAlong<false, true>(parent, m_spacing, m_fitChildren, m_placement)
                    : placeAlong<false, false>(parent, m_spacing, m_fitChildren, m_placement);
}
