/*
 * Keeps the widget's rect, margins, paddings and anchors, and tells the layouts when they change.
 * Rect changes go through setRect, which runs the widget's own layout at once, leaves the parent's
 * for later and queues one geometry event. When the dispatcher runs that event, onGeometryChange
 * rewraps text, pulls unanchored children back inside and calls the script. Margin setters go to
 * the parent's layout, padding setters to the widget's own. Anchor calls are handed to the
 * parent's layout, provided it is an anchor layout.
 */
#include "framework/ui/UIWidget.h"

#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/ui/UIAnchorLayout.h"
#include "framework/ui/UIManager.h"
#include "framework/util/exception.h"

#include <algorithm>

// Returns whether the rect changed. The comparison comes after the clamping, so a request that
// clamps to the present rect counts as no change and raises nothing.
bool UIWidget::setRect(const Rect& wanted)
{
    const Rect rect = clampedUiRect(wanted);
    if (rect == m_rect)
        return false;
    const Rect oldRect = m_rect;
    // Stored before the layout runs, so that it works from the new rect, and so that a nested call
    // with the same rect stops at the comparison above.
    m_rect = rect;
    touchPlacement();
    updateLayout();

    // Any burst of changes before the dispatcher runs gives one event, from the first old rect to the
    // last new one, and none when the rect ended where it began.
    if (!m_geometryEventPending) {
        m_geometryEventPending = true;
        // The captured pointer keeps the widget alive until the event runs. Later changes in the
        // same burst skip this block, so `oldRect` remains the first one.
        g_dispatcher.addEvent([self = selfAs<UIWidget>(), oldRect] {
            // Cleared before the handler is called: a handler that moves the widget again then
            // queues a fresh event instead of losing the change.
            self->m_geometryEventPending = false;
            if (self->m_rect != oldRect)
                self->onGeometryChange(oldRect, self->m_rect);
        });
    }

    // A rect can slide under a mouse that is not moving, so the hovered widget is looked up again
    // without waiting for a mouse move.
    if (rect.contains(g_ui.getMousePosition()))
        g_ui.updateHoveredWidget(false);
    return true;
}

void UIWidget::setPosition(const Point& position)
{
    setRect(movedUiRect(m_rect, position));
}

void UIWidget::setSize(const Size& size)
{
    setRect(withUiSize(m_rect, size));
}

Rect UIWidget::getMarginRect() const
{
    return Rect(Point(m_rect.left() - m_margin.left, m_rect.top() - m_margin.top),
                Point(m_rect.right() + m_margin.right, m_rect.bottom() + m_margin.bottom));
}

// Right and bottom are inclusive: a rect from x 10 to 109 with paddings of 5 gives 15 to 104, 90
// wide. Paddings larger than the widget cross the edges over, so callers must be ready for a rect
// that is not valid.
Rect UIWidget::getPaddingRect() const
{
    return Rect(Point(m_rect.left() + m_padding.left, m_rect.top() + m_padding.top),
                Point(m_rect.right() - m_padding.right, m_rect.bottom() - m_padding.bottom));
}

Rect UIWidget::getChildrenRect() const
{
    Rect result;
    for (const UIWidgetPtr& child : m_children) {
        if (!child->isExplicitlyVisible() || !child->getRect().isValid())
            continue;
        const Rect margin = child->getMarginRect();
        // The first child counted sets the rect outright; merging with the initial empty one would
        // drag its meaningless corners into the result.
        if (result.isValid())
            result = Rect(Point(std::min(result.left(), margin.left()), std::min(result.top(), margin.top())),
                          Point(std::max(result.right(), margin.right()), std::max(result.bottom(), margin.bottom())));
        else
            result = margin;
    }

    const Rect padding = getPaddingRect();
    if (!result.isValid())
        return padding;
    // The children's corner stays; the rect grows to at least the inner area.
    if (result.width() < padding.width())
        result.setRight(result.left() + padding.width() - 1);
    // The bottom edge is inclusive, hence the - 1: children from y 20 to 49 in an inner area 100
    // high get a bottom of 119.
    if (result.height() < padding.height())
        result.setBottom(result.top() + padding.height() - 1);
    return result;
}

void UIWidget::bindRectToParent()
{
    if (m_destroyed)
        return;
    Rect rect = m_rect;
    if (const UIWidgetPtr parent = getParent()) {
        const Rect padding = parent->getPaddingRect();
        if (!rect.isNull() && !padding.isNull()) {
            if (rect.right() > padding.right())
                rect.moveTo(rect.left() - (rect.right() - padding.right()), rect.top());
            if (rect.bottom() > padding.bottom())
                rect.moveTo(rect.left(), rect.top() - (rect.bottom() - padding.bottom()));
            // Left and top are corrected last, so they win when the widget is larger than the
            // parent's inner area. With an inner area from 0 to 99 and a widget from 50 to 169,
            // the right edge first pulls it to -20 to 99, then this step sets it to 0 to 119.
            if (rect.left() < padding.left())
                rect.moveTo(padding.left(), rect.top());
            if (rect.top() < padding.top())
                rect.moveTo(rect.left(), padding.top());
        }
    }
    setRect(rect);
}

bool UIWidget::isAnchored() const
{
    const UIAnchorLayoutPtr layout = getAnchoredLayout();
    return layout && layout->hasAnchors(this);
}

void UIWidget::setLayout(const UILayoutPtr& layout)
{
    // Refused before anything is touched, so the present layout stays in force.
    if (!layout)
        throw stdext::exception("attempt to set a nil layout to a widget");

    const UILayoutPtr oldLayout = m_layout;
    // Both layouts are kept from updating while the children change over, as either would
    // otherwise arrange a half-moved set.
    if (oldLayout)
        oldLayout->disableUpdates();
    layout->setParent(selfAs<UIWidget>());
    layout->disableUpdates();

    for (const UIWidgetPtr& child : m_children) {
        if (oldLayout)
            oldLayout->removeWidget(child);
        layout->addWidget(child);
    }

    if (oldLayout) {
        oldLayout->enableUpdates();
        oldLayout->setParent(nullptr);
        oldLayout->update();
    }
    layout->enableUpdates();
    // Assigned last: during the handover getLayout still answers with the old layout.
    m_layout = layout;
}

// Reaches one level up and no further. Higher ancestors follow when the parent's own updateLayout
// runs, for instance because its rect changed.
void UIWidget::updateLayout()
{
    if (m_destroyed)
        return;
    if (m_layout)
        m_layout->update();
    // The parent's layout settles once, at the dispatcher's next run.
    if (const UIWidgetPtr parent = getParent())
        if (const UILayoutPtr& parentLayout = parent->getLayout())
            parentLayout->updateLater();
}

// The parent's layout is what places this widget, so it is run at once rather than later. A widget
// without a parent updates its own layout instead.
void UIWidget::updateParentLayout()
{
    if (m_destroyed)
        return;
    if (const UIWidgetPtr parent = getParent())
        parent->updateLayout();
    else
        updateLayout();
}

// Only this widget's own layout runs: its rect stays the same, so the parent has nothing to place
// anew.
void UIWidget::setVirtualOffset(const Point& offset)
{
    m_virtualOffset = Point(clampUiCoordinate(offset.x), clampUiCoordinate(offset.y));
    if (m_layout)
        m_layout->update();
}

void UIWidget::setFixedSize(bool fixed)
{
    m_fixedSize = fixed;
    touchPlacement();
    updateParentLayout();
}

// Margins claim room around the widget (the parent's layout places it); paddings shrink the room
// of the children (this widget's layout places them). Both are kept within the coordinate range.

void UIWidget::setMarginTop(int margin)
{
    // The margin must be stored before updateParentLayout, which runs the parent's layout within
    // this call. The other margin setters keep the same order.
    m_margin.top = clampUiCoordinate(margin);
    touchPlacement();
    updateParentLayout();
}

void UIWidget::setMarginRight(int margin)
{
    m_margin.right = clampUiCoordinate(margin);
    touchPlacement();
    updateParentLayout();
}

void UIWidget::setMarginBottom(int margin)
{
    m_margin.bottom = clampUiCoordinate(margin);
    touchPlacement();
    updateParentLayout();
}

void UIWidget::setMarginLeft(int margin)
{
    m_margin.left = clampUiCoordinate(margin);
    touchPlacement();
    updateParentLayout();
}

void UIWidget::setMargin(int margin)
{
    margin = clampUiCoordinate(margin);
    m_margin = {margin, margin, margin, margin};
    touchPlacement();
    updateParentLayout();
}

void UIWidget::setMarginHorizontal(int margin)
{
    m_margin.left = m_margin.right = clampUiCoordinate(margin);
    touchPlacement();
    updateParentLayout();
}

void UIWidget::setMarginVertical(int margin)
{
    m_margin.top = m_margin.bottom = clampUiCoordinate(margin);
    touchPlacement();
    updateParentLayout();
}

void UIWidget::setPaddingTop(int padding)
{
    // A padding leaves the widget's rect and margins alone, so touchPlacement is not called here
    // as it is for margins.
    m_padding.top = clampUiCoordinate(padding);
    updateLayout();
}

void UIWidget::setPaddingRight(int padding)
{
    m_padding.right = clampUiCoordinate(padding);
    updateLayout();
}

void UIWidget::setPaddingBottom(int padding)
{
    m_padding.bottom = clampUiCoordinate(padding);
    updateLayout();
}

void UIWidget::setPaddingLeft(int padding)
{
    m_padding.left = clampUiCoordinate(padding);
    updateLayout();
}

void UIWidget::setPadding(int padding)
{
    padding = clampUiCoordinate(padding);
    m_padding = {padding, padding, padding, padding};
    updateLayout();
}

void UIWidget::setPaddingHorizontal(int padding)
{
    m_padding.left = m_padding.right = clampUiCoordinate(padding);
    updateLayout();
}

void UIWidget::setPaddingVertical(int padding)
{
    m_padding.top = m_padding.bottom = clampUiCoordinate(padding);
    updateLayout();
}

// Anchors live in the parent's anchor layout.

UIAnchorLayoutPtr UIWidget::getAnchoredLayout() const
{
    const UIWidgetPtr parent = getParent();
    if (!parent)
        return nullptr;
    const UILayoutPtr& layout = parent->getLayout();
    if (!layout || !layout->isUIAnchorLayout())
        return nullptr;
    // The unchecked cast relies on the isUIAnchorLayout test above.
    return std::static_pointer_cast<UIAnchorLayout>(layout);
}

namespace {

void logNoAnchorLayout(const std::string& id)
{
    g_logger.logTracebackFormatted(Fw::LogError,
                                   "cannot add anchors to widget '{}': the parent doesn't use anchors layout", id);
}

} // namespace

void UIWidget::addAnchor(Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge)
{
    if (m_destroyed)
        return;
    // A parent without an anchor layout is logged, not thrown, so the calling script or style
    // carries on.
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->addAnchor(selfAs<UIWidget>(), anchoredEdge, hookedWidgetId, hookedEdge);
    else
        logNoAnchorLayout(m_id);
}

void UIWidget::removeAnchor(Fw::AnchorEdge anchoredEdge)
{
    // Expressed as an anchor to nothing, so it shares addAnchor's checks and also its error
    // message when the parent has no anchor layout.
    addAnchor(anchoredEdge, "none", Fw::AnchorNone);
}

void UIWidget::fill(const std::string& hookedWidgetId)
{
    if (m_destroyed)
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->fill(selfAs<UIWidget>(), hookedWidgetId);
    else
        logNoAnchorLayout(m_id);
}

void UIWidget::centerIn(const std::string& hookedWidgetId)
{
    if (m_destroyed)
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->centerIn(selfAs<UIWidget>(), hookedWidgetId);
    else
        logNoAnchorLayout(m_id);
}

void UIWidget::breakAnchors()
{
    if (m_destroyed)
        return;
    // Without an anchor layout there are no anchors to break, so nothing is logged here.
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->removeAnchors(selfAs<UIWidget>());
}

// Hooks raised towards scripts

void UIWidget::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    // A plain move leaves the wrapping as it was; only a new width or height needs the text laid
    // out again.
    if (m_textWrap && (oldRect.width() != newRect.width() || oldRect.height() != newRect.height()))
        updateText();
    // A copy, which a childless widget (most of them) makes without an allocation.
    const std::vector<UIWidgetPtr> children(m_children.begin(), m_children.end());
    // Anchored children are left to the layout, and hidden ones are bound by onVisibilityChange. A
    // child that does move queues its own geometry event through setRect, so the change travels
    // down the tree level by level.
    for (const UIWidgetPtr& child : children)
        if (!child->isAnchored() && !child->hasState(Fw::HiddenState))
            child->bindRectToParent();
    // Named once: the name is too long to be made without an allocation at every change.
    static const std::string kEvent = "onGeometryChange";
    callLuaField<void>(kEvent, oldRect, newRect);
    g_ui.notifyUiChanged();
}

void UIWidget::onLayoutUpdate()
{
    callLuaField<void>("onLayoutUpdate");
}

void UIWidget::onVisibilityChange(bool visible)
{
    if (!isAnchored())
        bindRectToParent();
    callLuaField<void>("onVisibilityChange", visible);
}
