/*
 * Keeps the state bits in m_states in step with what they are derived from: the enabled and
 * visible flags, the parent's focused child, the place among siblings and the input widgets of
 * g_ui. A setter changes its field first and then calls updateState, which takes a new value from
 * computeState, hands inherited states down to the children and lets storeState write the bit and
 * rebuild the state style if it tests that bit. updateStates does this for the computed states
 * together. Focus moves and child locks end in the same calls, since they change m_focusedChild or
 * the children's m_enabled.
 */
#include "framework/ui/UIWidget.h"

#include "framework/core/Logger.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/ui/UIManager.h"

#include <algorithm>

namespace {

// The order matters: updateStates settles the states in this sequence, so moving an entry changes
// which stored bits the later ones see.
constexpr Fw::WidgetState kAllStates[] = {
    Fw::ActiveState,    Fw::FocusState,    Fw::HoverState,  Fw::PressedState, Fw::DisabledState,
    Fw::CheckedState,   Fw::OnState,       Fw::FirstState,  Fw::MiddleState,  Fw::LastState,
    Fw::AlternateState, Fw::DraggingState, Fw::HiddenState, Fw::MobileState,
};

/// The states that updateState computes: all but checked and on, which only their setters change.
constexpr uint32_t kComputedStates = [] {
    uint32_t mask = 0;
    for (const Fw::WidgetState state : kAllStates)
        if (state != Fw::CheckedState && state != Fw::OnState)
            mask |= uint32_t(state);
    return mask;
}();

// The enabled test asks about the child alone, while the hidden bit also takes in its parents. A
// child under a disabled parent is still a candidate; one under a hidden parent is not.
bool isFocusCandidate(const UIWidgetPtr& child)
{
    return child->isFocusable() && child->isExplicitlyEnabled() && !child->hasState(Fw::HiddenState);
}

} // namespace

// Works a state out from the tree and g_ui without writing anything. computeStates repeats these
// rules for all states at once, so a rule changed here must change there too.
bool UIWidget::computeState(Fw::WidgetState state) const
{
    // Every state of every widget made is computed here: the tree is read through the fields, without
    // the reference counting of the shared getters.
    switch (state) {
    case Fw::ActiveState: {
        // Enabled all the way up, and each link but the topmost its parent's focused child.
        const UIWidget* widget = this;
        while (true) {
            if (!widget->isExplicitlyEnabled())
                return false;
            const UIWidgetPtr up = widget->getParent();
            if (!up)
                return true;
            // With root, window and edit nested, edit is active only if window's focused child is
            // edit, root's is window, and all three are enabled.
            if (up->m_focusedChild.get() != widget)
                return false;
            widget = up.get();
        }
    }
    case Fw::FocusState: {
        const UIWidgetPtr parent = getParent();
        return parent && parent->m_focusedChild.get() == this;
    }
    case Fw::HoverState:
        return g_ui.getHoveredWidget().get() == this && !hasState(Fw::DisabledState);
    case Fw::PressedState:
        return g_ui.getPressedWidget().get() == this;
    case Fw::DisabledState:
    case Fw::HiddenState: {
        // The walk starts at the widget itself, so its own flag or that of a single ancestor is
        // enough to set the state.
        for (const UIWidget* widget = this; widget;) {
            if (state == Fw::DisabledState ? !widget->isExplicitlyEnabled() : !widget->isExplicitlyVisible())
                return true;
            const UIWidgetPtr up = widget->getParent();
            widget = up.get();
        }
        return false;
    }
    case Fw::FirstState:
    case Fw::MiddleState:
    case Fw::LastState: {
        const UIWidgetPtr parent = getParent();
        if (!parent)
            return false;
        const UIWidgetList& siblings = parent->m_children;
        const bool first = !siblings.empty() && siblings.front().get() == this;
        const bool last = !siblings.empty() && siblings.back().get() == this;
        // An only child is both first and last, and never middle. Of three children, only the one
        // at index 1 is middle.
        return state == Fw::FirstState ? first : state == Fw::LastState ? last : !first && !last;
    }
    case Fw::AlternateState: {
        const UIWidgetPtr parent = getParent();
        if (!parent)
            return false;
        // From the end: a widget's states are mostly computed as it is added, as the last child.
        const UIWidgetList& siblings = parent->getChildren();
        // The test lowers i before the body runs: with three children the body sees 2, 1, 0, and
        // the unsigned index is not used after wrapping.
        for (size_t i = siblings.size(); i-- > 0;)
            if (siblings[i].get() == this)
                return i % 2 == 0; // the 1st, 3rd, 5th ... child
        return false;
    }
    case Fw::DraggingState:
        return g_ui.getDraggingWidget().get() == this;
    case Fw::MobileState:
        return g_ui.isMobile();
    default:
        // Checked and on end here: their stored bit is their only source.
        return hasState(state);
    }
}

uint32_t UIWidget::computeStates() const
{
    // As computeState gives each state, from one walk up the tree: a widget being added to a window
    // has all its states computed, and each state's own walk would lock every parent again.
    uint32_t states = m_states & (uint32_t(Fw::CheckedState) | uint32_t(Fw::OnState));
    const auto put = [&states](Fw::WidgetState state, bool on) {
        if (on)
            states |= uint32_t(state);
    };

    const UIWidgetPtr parent = getParent();
    bool allEnabled = true;
    bool allVisible = true;
    bool focusedAllTheWay = true; ///< each link its parent's focused child
    UIWidgetPtr held = parent;
    for (const UIWidget* widget = this; widget;) {
        // The loop runs to the top even when one flag is already false, because it gathers three
        // answers at once.
        allEnabled = allEnabled && widget->isExplicitlyEnabled();
        allVisible = allVisible && widget->isExplicitlyVisible();
        UIWidgetPtr up = widget == this ? parent : widget->getParent();
        if (up && up->m_focusedChild.get() != widget)
            focusedAllTheWay = false;
        // Takes over ownership of the next widget and lets go of the previous one, so every read
        // of `widget` in this turn must come before it. At the top `up` is null, which ends the
        // loop.
        held = std::move(up);
        widget = held.get();
    }
    put(Fw::ActiveState, allEnabled && focusedAllTheWay);
    put(Fw::FocusState, parent && parent->m_focusedChild.get() == this);
    // The stored disabled bit, as when the states are updated in order: hover comes before disabled.
    put(Fw::HoverState, g_ui.getHoveredWidget().get() == this && !hasState(Fw::DisabledState));
    put(Fw::PressedState, g_ui.getPressedWidget().get() == this);
    put(Fw::DisabledState, !allEnabled);
    // Without a parent the sibling states stay clear, since `states` started with just the checked
    // and on bits.
    if (parent) {
        const UIWidgetList& siblings = parent->m_children;
        const bool first = !siblings.empty() && siblings.front().get() == this;
        const bool last = !siblings.empty() && siblings.back().get() == this;
        put(Fw::FirstState, first);
        put(Fw::MiddleState, !first && !last);
        put(Fw::LastState, last);
        for (size_t i = siblings.size(); i-- > 0;)
            if (siblings[i].get() == this) {
                put(Fw::AlternateState, i % 2 == 0);
                break;
            }
    }
    put(Fw::DraggingState, g_ui.getDraggingWidget().get() == this);
    put(Fw::HiddenState, !allVisible);
    put(Fw::MobileState, g_ui.isMobile());
    return states;
}

// Returns whether the bit changed, which callers use to skip their notifications. The bit is
// written before updateStyle, because sections are tested against m_states.
bool UIWidget::storeState(Fw::WidgetState state, bool on)
{
    const uint32_t old = m_states;
    if (on)
        m_states |= uint32_t(state);
    else
        m_states &= ~uint32_t(state);
    if (m_states == old)
        return false;
    // A state that the style's conditions test rebuilds the state style.
    if (m_stateStyleMask & uint32_t(state))
        updateStyle();
    return true;
}

void UIWidget::updateState(Fw::WidgetState state)
{
    // Exactly one bit, of a computed state (Fw::InvalidState has every bit).
    const uint32_t bit = uint32_t(state);
    // bit & (bit - 1) drops the lowest set bit, so anything left means several: 8 & 7 is 0 and
    // passes, 12 & 11 is 8 and is refused. The last test refuses checked and on, which have
    // nothing to be computed from.
    if (m_destroyed || bit == 0 || (bit & (bit - 1)) != 0 || (bit & ~kComputedStates) != 0)
        return;

    const bool oldValue = hasState(state);
    const bool newValue = computeState(state);
    // Children are visited only when the value changed here: disabling a widget under an already
    // disabled parent leaves its subtree alone. They may go before this widget's own bit is
    // stored, because computeState asks for the parents' explicit flags and focus links, not their
    // state bits.
    if (newValue != oldValue && !m_children.empty() &&
        (state == Fw::ActiveState || state == Fw::DisabledState || state == Fw::HiddenState)) {
        // A copy: a child's state style may run handlers that change the list.
        const std::vector<UIWidgetPtr> children(m_children.begin(), m_children.end());
        for (const UIWidgetPtr& child : children)
            child->updateState(state);
    }
    // Compares with the bit as it is now: if code run by the children has already stored the new
    // value, the notifications below are not sent a second time.
    if (!storeState(state, newValue))
        return;

    // Disabling a widget does not recompute its hover bit, so one still set when the widget is
    // enabled again makes g_ui update its hovered widget. For the hidden state the argument is
    // negated, as the hook is told visibility; descendants get it too, through their own
    // updateState.
    if (state == Fw::DisabledState && !newValue && hasState(Fw::HoverState))
        g_ui.updateHoveredWidget(false);
    else if (state == Fw::HiddenState)
        onVisibilityChange(!newValue);
}

// Runs in two phases sharing `next`. If only first, last and hidden differ and no section tests
// them, first and last are flipped directly, hidden ends the first loop, and updateState then
// handles hidden and mobile.
void UIWidget::updateStates()
{
    if (m_destroyed)
        return;
    // The states as updateState would give them one after another. Storing a changed state may run
    // code (a state style, handlers, the children's updates) that changes what the rest read: from
    // such a state on, each is computed anew by updateState. Until then storing reaches nothing.
    const uint32_t computed = computeStates();
    size_t next = 0;
    for (; next < std::size(kAllStates); ++next) {
        const Fw::WidgetState state = kAllStates[next];
        const bool on = (computed & uint32_t(state)) != 0;
        if (on == hasState(state))
            continue;
        // Mirrors the side effects of storeState and updateState. An effect added to either needs
        // its condition here, or the first loop would flip the bit and skip it.
        const bool runsCode = (m_stateStyleMask & uint32_t(state)) || state == Fw::HiddenState ||
                              (state == Fw::DisabledState && !on && hasState(Fw::HoverState)) ||
                              (!m_children.empty() && (state == Fw::ActiveState || state == Fw::DisabledState));
        if (runsCode)
            break;
        // The bit is known to differ, so flipping it gives the computed value.
        m_states ^= uint32_t(state);
    }
    // Begins with the state that stopped the first loop, whose bit is not stored yet.
    for (; next < std::size(kAllStates); ++next)
        updateState(kAllStates[next]);
}

void UIWidget::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    // Must precede the updates, which read the flag for this widget and its descendants. Enabling
    // a widget below a disabled parent still leaves its disabled state set.
    m_enabled = enabled;
    updateState(Fw::DisabledState);
    updateState(Fw::ActiveState);
}

void UIWidget::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    touchPlacement();
    // The hidden bit is not set yet, but a rotating walk leaves out the focused child, so this
    // widget cannot be picked again. With no other candidate it keeps the focus.
    if (!visible && hasState(Fw::FocusState))
        if (const UIWidgetPtr parent = getParent())
            parent->focusPreviousChild(Fw::ActiveFocusReason, true);
    updateParentLayout();
    updateState(Fw::ActiveState);
    updateState(Fw::HiddenState);
    g_ui.onWidgetPlacementChange(selfAs<UIWidget>());
}

void UIWidget::setChecked(bool checked)
{
    // The bit is the value itself, so storing it comes first and setting the same value again
    // calls no handler.
    if (!storeState(Fw::CheckedState, checked))
        return;
    callLuaField<void>("onCheckChange", checked);
}

void UIWidget::setOn(bool on)
{
    storeState(Fw::OnState, on);
}

void UIWidget::setFocusable(bool focusable)
{
    if (focusable == m_focusable)
        return;
    // Set before focus() is called, which refuses a widget that is not focusable.
    m_focusable = focusable;
    const UIWidgetPtr parent = getParent();
    if (!parent)
        return;
    if (focusable && !parent->getFocusedChild() && parent->getAutoFocusPolicy() != Fw::AutoFocusNone)
        focus();
    else if (!focusable && hasState(Fw::FocusState))
        parent->focusPreviousChild(Fw::ActiveFocusReason, true);
}

// Focus

void UIWidget::focus()
{
    // Asks only for the focusable flag; the enabled and hidden tests belong to the walks that
    // choose a child, not to a direct call.
    if (m_destroyed || !m_focusable)
        return;
    if (const UIWidgetPtr parent = getParent())
        parent->focusChild(selfAs<UIWidget>(), Fw::ActiveFocusReason);
}

void UIWidget::focusChild(const UIWidgetPtr& child, Fw::FocusReason reason)
{
    if (m_destroyed || child == m_focusedChild)
        return;
    // A null child passes this check and leaves the widget with no focused child.
    if (child && !hasChild(child)) {
        g_logger.logTraceback(Fw::LogError, "attempt to focus an unknown child in a UIWidget");
        return;
    }

    const UIWidgetPtr oldFocused = m_focusedChild;
    // Assigned before any update, because the focus and active states of both children are
    // computed from it: the new child then finds itself focused and the old one does not.
    m_focusedChild = child;

    // The newly focused child hears it before the old one.
    if (child) {
        child->setLastFocusReason(reason);
        child->updateState(Fw::FocusState);
        child->updateState(Fw::ActiveState);
        child->onFocusChange(true, reason);
    }
    if (oldFocused) {
        oldFocused->setLastFocusReason(reason);
        oldFocused->updateState(Fw::FocusState);
        oldFocused->updateState(Fw::ActiveState);
        oldFocused->onFocusChange(false, reason);
    }
    onChildFocusChange(child, oldFocused, reason);
}

UIWidgetPtr UIWidget::firstFocusCandidate(const UIWidgetList& children, const UIWidgetPtr& skip)
{
    for (const UIWidgetPtr& child : children)
        if (child != skip && isFocusCandidate(child))
            return child;
    return nullptr;
}

void UIWidget::focusNextChild(Fw::FocusReason reason, bool rotate)
{
    if (!m_destroyed)
        focusAlong(m_children, reason, rotate);
}

void UIWidget::focusPreviousChild(Fw::FocusReason reason, bool rotate)
{
    if (!m_destroyed)
        focusAlong(UIWidgetList(m_children.rbegin(), m_children.rend()), reason, rotate);
}

// `walk` is a copy, reshaped freely. For children A B C D with B focused, rotating forward tries
// C, D, A, and backward A, D, C. Without rotation, forward tries C and D only, so at the end of
// the list the focus stays. With nothing focused the whole walk is tried.
void UIWidget::focusAlong(UIWidgetList walk, Fw::FocusReason reason, bool rotate)
{
    const auto focused = std::find(walk.begin(), walk.end(), m_focusedChild);
    if (rotate) {
        // Starts after the focused child and wraps around, never choosing the focused child itself.
        if (m_focusedChild && focused != walk.end()) {
            std::rotate(walk.begin(), focused, walk.end());
            walk.erase(walk.begin());
        }
    } else if (focused != walk.end()) {
        // The focused child stays at the front here and is passed over by the `skip` argument
        // below.
        walk.erase(walk.begin(), focused);
    }

    const UIWidgetPtr candidate = firstFocusCandidate(walk, m_focusedChild);
    if (candidate && candidate != m_focusedChild)
        focusChild(candidate, reason);
}

void UIWidget::recursiveFocus(Fw::FocusReason reason)
{
    if (m_destroyed)
        return;
    // Climbs to the root, making each focusable widget its parent's focused child. One that is not
    // focusable is passed over, and the climb goes on above it.
    if (const UIWidgetPtr parent = getParent()) {
        if (m_focusable)
            parent->focusChild(selfAs<UIWidget>(), reason);
        parent->recursiveFocus(reason);
    }
}

// Locks: the most recent lock leaves only its child enabled.

void UIWidget::setChildLockEnabled(const UIWidgetPtr& child, bool enabled)
{
    // A lock has no flag of its own: it works through m_enabled, the field setEnabled writes.
    if (child->m_enabled == enabled)
        return;
    child->m_enabled = enabled;
    child->updateState(Fw::DisabledState);
    child->updateState(Fw::ActiveState);
}

void UIWidget::lockChild(const UIWidgetPtr& child)
{
    if (m_destroyed || !child)
        return;
    if (!hasChild(child)) {
        g_logger.logTraceback(Fw::LogError, "cannot find child");
        return;
    }
    // Taking the old entry out first keeps the list free of duplicates: with locks B, A, locking A
    // again gives A, B.
    if (isChildLocked(child))
        unlockChild(child);

    // A copy, since the updates below can run code that changes m_children.
    const UIWidgetList children = m_children;
    for (const UIWidgetPtr& other : children)
        setChildLockEnabled(other, other == child);

    // The front is the most recent lock, which unlockChild relies on to find the one to return to.
    m_lockedChildren.insert(m_lockedChildren.begin(), child);
    if (child->isFocusable())
        focusChild(child, Fw::ActiveFocusReason);
}

void UIWidget::unlockChild(const UIWidgetPtr& child)
{
    if (m_destroyed || !child)
        return;
    if (!hasChild(child)) {
        g_logger.logTraceback(Fw::LogError, "cannot find child");
        return;
    }
    const auto it = std::find(m_lockedChildren.begin(), m_lockedChildren.end(), child);
    if (it == m_lockedChildren.end())
        return;
    m_lockedChildren.erase(it);

    const UIWidgetPtr next = m_lockedChildren.empty() ? nullptr : m_lockedChildren.front();
    const UIWidgetList children = m_children;
    // With locks B, A, unlocking B leaves only A enabled, while unlocking A changes nothing as B
    // is still in front. When the last lock goes, every child is enabled.
    for (const UIWidgetPtr& other : children)
        setChildLockEnabled(other, !next || other == next);

    if (next && next->isFocusable())
        focusChild(next, Fw::ActiveFocusReason);
}

void UIWidget::lock()
{
    const UIWidgetPtr parent = getParent();
    // The lock is kept by the parent, so a widget without a live one has nothing to do here.
    if (m_destroyed || !parent || parent->isDestroyed())
        return;
    parent->lockChild(selfAs<UIWidget>());
}

void UIWidget::unlock()
{
    const UIWidgetPtr parent = getParent();
    if (m_destroyed || !parent || parent->isDestroyed())
        return;
    parent->unlockChild(selfAs<UIWidget>());
}

bool UIWidget::isChildLocked(const UIWidgetPtr& child) const
{
    // True for older locks as well: a child can be locked and yet disabled by a newer lock on a
    // sibling.
    return std::find(m_lockedChildren.begin(), m_lockedChildren.end(), child) != m_lockedChildren.end();
}

// Grabs

void UIWidget::grabMouse()
{
    if (!m_destroyed)
        g_ui.setMouseReceiver(selfAs<UIWidget>());
}

void UIWidget::ungrabMouse()
{
    // Only the present receiver gives the mouse back, so a late call from another widget does not
    // end its grab. The root takes over, not whoever held the mouse before.
    if (g_ui.getMouseReceiver().get() == this)
        g_ui.setMouseReceiver(g_ui.getRootWidget());
}

void UIWidget::grabKeyboard()
{
    if (!m_destroyed)
        g_ui.setKeyboardReceiver(selfAs<UIWidget>());
}

void UIWidget::ungrabKeyboard()
{
    // As for the mouse: a widget that has lost the keyboard to another leaves that grab alone.
    if (g_ui.getKeyboardReceiver().get() == this)
        g_ui.setKeyboardReceiver(g_ui.getRootWidget());
}
