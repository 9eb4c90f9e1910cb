/*
 * Keeps a widget's ordered child list in step with each child's parent link, the layout and the
 * position states, and finds widgets by id, index or point. The list and the parent link are
 * changed through mutual calls: addChild, insertChild and removeChild alter the list before they
 * call setParent, and setParent checks the list and the present parent, which ends the recursion.
 * List order is also stacking order, since the lookups by point search from the last child.
 */
#include "framework/ui/UIWidget.h"

#include "framework/core/Logger.h"
#include "framework/ui/UIAnchorLayout.h"
#include "framework/ui/UIManager.h"

#include <algorithm>

namespace {

/// The 0-based position of a 1-based index; non-positive indexes count from the end.
int positionOf(int index, int count)
{
    // With 4 children, 1 gives 0, -1 gives 3 and 0 gives 4, one past the end; -5 gives -1, so
    // callers must clamp or check the result.
    return index > 0 ? index - 1 : index + count;
}

} // namespace

void UIWidget::giveChildToLayout(const UIWidgetPtr& child)
{
    // The layout is made with the first child, so a childless widget may have none; removeChild
    // tests for that.
    if (!m_layout)
        m_layout = std::make_shared<UIAnchorLayout>(selfAs<UIWidget>());
    m_layout->addWidget(child);
}

bool UIWidget::refusesAsChild(const UIWidgetPtr& child) const
{
    // Under itself, a widget would make every walk up its parents or down its children endless.
    for (const UIWidget* widget = this; widget;) {
        if (widget == child.get()) {
            g_logger.logTraceback(Fw::LogError, "attempt to add a widget into itself or one of its descendants");
            return true;
        }
        const UIWidgetPtr up = widget->getParent();
        widget = up.get();
    }
    return false;
}

void UIWidget::addChild(const UIWidgetPtr& child)
{
    if (!child) {
        g_logger.logTraceback(Fw::LogWarning, "attempt to add a null child into a UIWidget");
        return;
    }
    if (child->isDestroyed()) {
        g_logger.logTraceback(Fw::LogWarning, "attemp to add a destroyed child into a UIWidget");
        return;
    }
    if (child->getParent() && hasChild(child)) {
        g_logger.logTraceback(Fw::LogWarning, "attempt to add a child again into a UIWidget");
        return;
    }
    if (refusesAsChild(child))
        return;

    // Appending shifts no sibling, so only the child that was last until now can change its middle
    // and last states; insertChild has to recompute them all.
    const UIWidgetPtr oldLastChild = getLastChild();
    m_children.push_back(child);
    // The child must be in the list before this call: setParent takes it out of a former parent
    // and would call addChild again if it did not find it here.
    child->setParent(selfAs<UIWidget>());
    registerOrPutOffChildId(child);
    giveChildToLayout(child);
    child->updateStates();
    if (oldLastChild) {
        oldLastChild->updateState(Fw::MiddleState);
        oldLastChild->updateState(Fw::LastState);
    }
    g_ui.onWidgetPlacementChange(child);
}

void UIWidget::insertChild(int index, const UIWidgetPtr& child)
{
    if (!child) {
        g_logger.logTraceback(Fw::LogWarning, "attempt to insert a null child into a UIWidget");
        return;
    }
    if (child->getParent() && hasChild(child)) {
        g_logger.logTraceback(Fw::LogWarning, "attempt to insert a child again into a UIWidget");
        return;
    }
    if (refusesAsChild(child))
        return;

    const int count = getChildCount();
    // With 4 children, 0 gives 4 and appends, while -1 gives 3 and lands before the present last
    // child; out-of-range indexes go to the nearest end.
    const int position = std::clamp(positionOf(index, count), 0, count);
    m_children.insert(m_children.begin() + position, child);
    child->setParent(selfAs<UIWidget>());
    giveChildToLayout(child);
    if (!child->isDestroyed())
        child->updateStates();
    updateChildrenIndexStates();
    g_ui.onWidgetPlacementChange(child);
}

void UIWidget::removeChild(const UIWidgetPtr& child)
{
    if (!child || !hasChild(child)) {
        g_logger.logTraceback(Fw::LogError, "attempt to remove an unknown child from a UIWidget");
        return;
    }

    bool focusLost = false;
    bool handlersRan = false;
    if (m_focusedChild == child) {
        focusChild(nullptr, Fw::ActiveFocusReason);
        focusLost = true;
        handlersRan = true;
    }
    if (isChildLocked(child)) {
        unlockChild(child);
        handlersRan = true;
    }
    // A script handler of the focus or lock change may have removed the child meanwhile.
    if (handlersRan && !hasChild(child))
        return;

    m_children.erase(std::find(m_children.begin(), m_children.end(), child));
    unregisterChildId(child);
    // Runs after the erase, because setParent would otherwise find the child still listed and call
    // removeChild again.
    child->setParent(nullptr);
    if (m_layout)
        m_layout->removeWidget(child);
    if (!child->isDestroyed())
        child->updateStates();

    // Each removal would walk the whole remaining list, so during a batch only the need for that
    // walk is recorded.
    if (m_batchUpdateCount < 1)
        updateChildrenIndexStates();
    else
        m_indexStatesPending = true;

    if (m_autoFocusPolicy != Fw::AutoFocusNone && focusLost && !m_focusedChild)
        focusPreviousChild(Fw::ActiveFocusReason, true);
    g_ui.onWidgetPlacementChange(child);
}

void UIWidget::setParent(const UIWidgetPtr& parent)
{
    const UIWidgetPtr oldParent = getParent();
    if (oldParent == parent)
        return;

    const UIWidgetPtr self = selfAs<UIWidget>();
    // Tested before anything is detached, so a refused parent leaves the widget where it was.
    if (parent && parent->refusesAsChild(self))
        return;
    if (oldParent && oldParent->hasChild(self))
        oldParent->removeChild(self);

    m_parent.reset();
    if (parent) {
        // Set before addChild, whose own setParent call then sees an unchanged parent and returns
        // at once.
        m_parent = parent;
        if (!parent->hasChild(self))
            parent->addChild(self);
    }
}

void UIWidget::moveChildToIndex(const UIWidgetPtr& child, int index)
{
    if (m_destroyed || !child)
        return;
    // An index of 0 or below wraps to a huge unsigned value, so the single test below refuses it;
    // negative indexes do not count from the end here.
    const size_t position = size_t(index - 1);
    if (position >= m_children.size()) {
        g_logger.logTracebackFormatted(Fw::LogError, "moving {} to index {} on {}", child->getId(), index, m_id);
        return;
    }
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) {
        g_logger.logTraceback(Fw::LogError, "cannot find child");
        return;
    }
    // The position counts in the list without the child: moving A to index 3 in A B C D leaves B C
    // D, then gives B C A D.
    m_children.erase(it);
    if (position == m_children.size())
        m_children.push_back(child);
    else
        m_children.insert(m_children.begin() + std::ptrdiff_t(position), child);
    updateChildrenIndexStates();
    updateLayout();
}

void UIWidget::raiseChild(const UIWidgetPtr& child)
{
    moveChildToEdge(child, false);
}

void UIWidget::lowerChild(const UIWidgetPtr& child)
{
    moveChildToEdge(child, true);
}

void UIWidget::moveChildToEdge(const UIWidgetPtr& child, bool front)
{
    if (m_destroyed || !child)
        return;
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) {
        g_logger.logTraceback(Fw::LogError, "cannot find child");
        return;
    }
    // Rotating keeps the others in order: in A B C D, C to the front gives C A B D, and B to the
    // back gives A C D B.
    if (front)
        std::rotate(m_children.begin(), it, it + 1);
    else
        std::rotate(it, it + 1, m_children.end());
    updateChildrenIndexStates();
}

void UIWidget::raise()
{
    const UIWidgetPtr parent = getParent();
    if (m_destroyed || !parent || parent->isDestroyed())
        return;
    parent->raiseChild(selfAs<UIWidget>());
}

void UIWidget::lower()
{
    const UIWidgetPtr parent = getParent();
    if (m_destroyed || !parent || parent->isDestroyed())
        return;
    parent->lowerChild(selfAs<UIWidget>());
}

void UIWidget::updateChildrenIndexStates()
{
    if (m_destroyed)
        return;
    // A copy: a child's state style may run handlers that change this list.
    const UIWidgetList children = m_children;
    const size_t count = children.size();
    for (size_t i = 0; i < count; ++i) {
        const UIWidgetPtr& child = children[i];
        // A lone child is first and last but not middle; alternate holds for the 1st, 3rd, 5th
        // child and so on.
        child->storeState(Fw::FirstState, i == 0);
        child->storeState(Fw::MiddleState, i != 0 && i != count - 1);
        child->storeState(Fw::LastState, i == count - 1);
        child->storeState(Fw::AlternateState, i % 2 == 0);
    }
}

// Lookups

UIWidgetPtr UIWidget::getChildById(const std::string& id) const
{
    for (const UIWidgetPtr& child : m_children)
        if (child->getId() == id)
            return child;
    return nullptr;
}

UIWidgetPtr UIWidget::getChildByIndex(int index) const
{
    // Index 0 becomes the count and is refused below, unlike in insertChild, where it appends.
    const int position = positionOf(index, getChildCount());
    if (position < 0 || position >= getChildCount())
        return nullptr;
    return m_children[size_t(position)];
}

UIWidgetPtr UIWidget::getChildAfter(const UIWidgetPtr& relative) const
{
    const auto it = std::find(m_children.begin(), m_children.end(), relative);
    // The end test must come first, since stepping past the end is undefined; null means either no
    // such child or no follower.
    if (it == m_children.end() || std::next(it) == m_children.end())
        return nullptr;
    return *std::next(it);
}

UIWidgetPtr UIWidget::getChildBefore(const UIWidgetPtr& relative) const
{
    const auto it = std::find(m_children.begin(), m_children.end(), relative);
    if (it == m_children.end() || it == m_children.begin())
        return nullptr;
    return *std::prev(it);
}

int UIWidget::getChildIndex(const UIWidgetPtr& child) const
{
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    // The result can go back into getChildByIndex, but -1 must be caught first, as there it names
    // the last child.
    return it == m_children.end() ? -1 : int(it - m_children.begin()) + 1;
}

bool UIWidget::hasChild(const UIWidgetPtr& child) const
{
    // From the end: the child asked about is mostly the one just added.
    return std::find(m_children.rbegin(), m_children.rend(), child) != m_children.rend();
}

UIWidgetPtr UIWidget::getRootParent()
{
    UIWidgetPtr widget = selfAs<UIWidget>();
    while (UIWidgetPtr parent = widget->getParent())
        widget = std::move(parent);
    return widget;
}

UIWidgetPtr UIWidget::backwardsGetWidgetById(const std::string& id)
{
    // Each level tests direct children only, so this reaches the widget's own children, its
    // siblings, its ancestors and their siblings, but neither a sibling's children nor the root
    // itself.
    for (UIWidgetPtr widget = selfAs<UIWidget>(); widget; widget = widget->getParent())
        if (UIWidgetPtr found = widget->getChildById(id))
            return found;
    return nullptr;
}

UIWidgetPtr UIWidget::recursiveGetChildById(const std::string& id) const
{
    if (UIWidgetPtr found = getChildById(id))
        return found;
    for (const UIWidgetPtr& child : m_children)
        if (UIWidgetPtr found = child->recursiveGetChildById(id))
            return found;
    return nullptr;
}

UIWidgetList UIWidget::recursiveGetChildren() const
{
    UIWidgetList list;
    for (const UIWidgetPtr& child : m_children) {
        // Descendants precede their ancestor: children A (with a1 and a2) and B give a1, a2, A, B.
        UIWidgetList below = child->recursiveGetChildren();
        list.insert(list.end(), below.begin(), below.end());
        list.push_back(child);
    }
    return list;
}

UIWidgetPtr UIWidget::getChildByPos(const Point& point) const
{
    if (!containsPaddingPoint(point))
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        if ((*it)->isExplicitlyVisible() && (*it)->containsPoint(point))
            return *it;
    return nullptr;
}

UIWidgetPtr UIWidget::recursiveGetChildByPos(const Point& point, bool wantsPhantom) const
{
    if (!containsPaddingPoint(point))
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->isExplicitlyVisible() || !child->containsPoint(point))
            continue;
        if (UIWidgetPtr found = child->recursiveGetChildByPos(point, wantsPhantom))
            return found;
        // A phantom child can still yield one of its descendants above; only the child itself is
        // passed over, and the search goes on to the siblings under it.
        if (!child->isPhantom() || wantsPhantom)
            return child;
    }
    return nullptr;
}

// Gathers every match, phantom widgets included, with each widget after its descendants and later
// siblings first. The contains test judges the child alone: its descendants are reached only if
// the point also lies in the child's padding area, so a hit on just the margin can list a child
// without them.
template <typename Contains>
void UIWidget::collectChildrenByPos(const Point& point, UIWidgetList& out, const Contains& contains) const
{
    if (!containsPaddingPoint(point))
        return;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->isExplicitlyVisible() || !contains(*child))
            continue;
        child->collectChildrenByPos(point, out, contains);
        out.push_back(child);
    }
}

UIWidgetList UIWidget::recursiveGetChildrenByPos(const Point& point) const
{
    UIWidgetList list;
    collectChildrenByPos(point, list, [&point](const UIWidget& child) { return child.containsPoint(point); });
    return list;
}

UIWidgetList UIWidget::recursiveGetChildrenByMarginPos(const Point& point) const
{
    UIWidgetList list;
    collectChildrenByPos(point, list, [&point](const UIWidget& child) { return child.containsMarginPoint(point); });
    return list;
}
