/*
 * Carries key and mouse events through the widget tree and raises them on the widgets' Lua fields.
 * A key goes down through the focused children first, and the first handler that returns true ends
 * the walk. The two mouse searches call no handlers themselves: they fill the caller's list with
 * the widgets under the mouse, children before their parent, for the caller to work through. The
 * on... methods at the end pass their arguments on to Lua; onMousePress also keeps the click timer
 * that turns two left presses into a double click.
 */
#include "framework/ui/UIWidget.h"

#include "framework/lua/LuaObjectEvents.h"

namespace {

/// Two left presses closer than this are a double click (frame clock milliseconds).
constexpr int64_t kDoubleClickMillis = 200;

/// The children that hear a key event first: enabled, visible and focused, in list order.
UIWidgetList focusedKeyReceivers(const UIWidgetList& children)
{
    // Chosen once, before any handler runs: a handler that adds, removes or refocuses children
    // changes neither the caller's loop nor who is still offered this key.
    UIWidgetList receivers;
    for (const UIWidgetPtr& child : children)
        if (child->isExplicitlyEnabled() && child->isExplicitlyVisible() && child->isFocused())
            receivers.push_back(child);
    return receivers;
}

} // namespace

// Key propagation: the deepest focused widget hears a key first; its ancestors only while nobody
// below handled it.

bool UIWidget::propagateOnKeyText(const std::string& keyText)
{
    for (const UIWidgetPtr& child : focusedKeyReceivers(m_children))
        if (child->propagateOnKeyText(keyText))
            return true;
    return onKeyText(keyText);
}

bool UIWidget::propagateOnKeyDown(uint8_t keyCode, int keyboardModifiers)
{
    for (const UIWidgetPtr& child : focusedKeyReceivers(m_children))
        if (child->propagateOnKeyDown(keyCode, keyboardModifiers))
            return true;
    return onKeyDown(keyCode, keyboardModifiers);
}

bool UIWidget::propagateOnKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks)
{
    for (const UIWidgetPtr& child : focusedKeyReceivers(m_children))
        if (child->propagateOnKeyPress(keyCode, keyboardModifiers, autoRepeatTicks))
            return true;
    // Repeats within the widget's delay after the first press are not delivered.
    if (autoRepeatTicks == 0 || autoRepeatTicks >= m_autoRepeatDelay)
        return onKeyPress(keyCode, keyboardModifiers, autoRepeatTicks);
    // A held-back repeat counts as unhandled, so each ancestor is still asked and applies its own
    // delay. With a delay of 500 here and 100 in the parent, a repeat at 300 ticks skips this
    // widget and reaches the parent's onKeyPress.
    return false;
}

bool UIWidget::propagateOnKeyUp(uint8_t keyCode, int keyboardModifiers)
{
    for (const UIWidgetPtr& child : focusedKeyReceivers(m_children))
        if (child->propagateOnKeyUp(keyCode, keyboardModifiers))
            return true;
    return onKeyUp(keyCode, keyboardModifiers);
}

// Mouse propagation

bool UIWidget::propagateOnMouseEvent(const Point& mousePos, UIWidgetList& widgetList)
{
    bool handledByChild = false;
    // The padding area limits only the search among the children. The widget itself is listed
    // below even when the point lies on its border.
    if (containsPaddingPoint(mousePos)) {
        const UIWidgetList children = m_children;
        // Searched from the back of the list, so the last of several overlapping children gets the
        // point first.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            const UIWidgetPtr& child = *it;
            if (child->isExplicitlyEnabled() && child->isExplicitlyVisible() && child->containsPoint(mousePos) &&
                child->propagateOnMouseEvent(mousePos, widgetList)) {
                handledByChild = true;
                break;
            }
        }
    }
    // Added after the children, which puts the deepest widget first. If A and a childless phantom
    // B both lie under the point and B comes later in the list, B is added and returns false, A is
    // added and ends the search, and the result is B, A, then this widget.
    widgetList.push_back(selfAs<UIWidget>());
    // A phantom widget lets the siblings below it be searched too.
    return !m_phantom || handledByChild;
}

bool UIWidget::propagateOnMouseMove(const Point& mousePos, const Point& mouseMoved, UIWidgetList& widgetList)
{
    // Unlike the search above, a point outside the padding area leaves even this widget out of the
    // list. Inside it, every matching child is entered; their return values play no part.
    if (!containsPaddingPoint(mousePos))
        return true;
    const UIWidgetList children = m_children;
    for (const UIWidgetPtr& child : children)
        if (child->isExplicitlyVisible() && child->isExplicitlyEnabled() && child->containsPoint(mousePos))
            child->propagateOnMouseMove(mousePos, mouseMoved, widgetList);
    // Leaves without a handler stay out of the list.
    if (!m_children.empty() || hasLuaField("onMouseMove"))
        widgetList.push_back(selfAs<UIWidget>());
    return true;
}

// Events raised on the widget's Lua fields

void UIWidget::onFocusChange(bool focused, Fw::FocusReason reason)
{
    callLuaField<void>("onFocusChange", focused, reason);
}

void UIWidget::onChildFocusChange(const UIWidgetPtr& focusedChild, const UIWidgetPtr& unfocusedChild,
                                  Fw::FocusReason reason)
{
    // Named once: the name is too long to be made without an allocation at every focus change.
    static const std::string kEvent = "onChildFocusChange";
    callLuaField<void>(kEvent, focusedChild, unfocusedChild, reason);
}

void UIWidget::onHoverChange(bool hovered)
{
    callLuaField<void>("onHoverChange", hovered);
}

bool UIWidget::onDragEnter(const Point& mousePos)
{
    return callLuaField<bool>("onDragEnter", mousePos);
}

bool UIWidget::onDragLeave(const UIWidgetPtr& droppedWidget, const Point& mousePos)
{
    return callLuaField<bool>("onDragLeave", droppedWidget, mousePos);
}

bool UIWidget::onDragMove(const Point& mousePos, const Point& mouseMoved)
{
    return callLuaField<bool>("onDragMove", mousePos, mouseMoved);
}

bool UIWidget::onDrop(const UIWidgetPtr& draggedWidget, const Point& mousePos)
{
    return callLuaField<bool>("onDrop", draggedWidget, mousePos);
}

// The script's answer steers propagateOnKeyText: true keeps the text from the ancestors.
bool UIWidget::onKeyText(const std::string& keyText)
{
    return callLuaField<bool>("onKeyText", keyText);
}

bool UIWidget::onKeyDown(uint8_t keyCode, int keyboardModifiers)
{
    return callLuaField<bool>("onKeyDown", keyCode, keyboardModifiers);
}

bool UIWidget::onKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks)
{
    return callLuaField<bool>("onKeyPress", keyCode, keyboardModifiers, autoRepeatTicks);
}

bool UIWidget::onKeyUp(uint8_t keyCode, int keyboardModifiers)
{
    return callLuaField<bool>("onKeyUp", keyCode, keyboardModifiers);
}

bool UIWidget::onMousePress(const Point& mousePos, Fw::MouseButton button)
{
    if (button == Fw::MouseLeftButton) {
        // Presses at 0, 150 and 400 ms: the first starts the timer, the second is a double click,
        // the third finds more than 200 ms elapsed or a stopped timer and starts over. A gap of
        // exactly 200 ms still counts as double.
        if (!m_clickTimer.running() || m_clickTimer.ticksElapsed() > kDoubleClickMillis) {
            m_clickTimer.restart();
        } else {
            // When the script handles the double click, onMousePress is not raised for this press
            // and m_lastClickPosition keeps its earlier value. Otherwise the press goes on as an
            // ordinary one.
            if (onDoubleClick(mousePos))
                return true;
            // A third press opens a new window.
            m_clickTimer.stop();
        }
        m_lastClickPosition = mousePos;
    }
    return callLuaField<bool>("onMousePress", mousePos, button);
}

bool UIWidget::onMouseRelease(const Point& mousePos, Fw::MouseButton button)
{
    return callLuaField<bool>("onMouseRelease", mousePos, button);
}

bool UIWidget::onMouseMove(const Point& mousePos, const Point& mouseMoved)
{
    return callLuaField<bool>("onMouseMove", mousePos, mouseMoved);
}

bool UIWidget::onMouseWheel(const Point& mousePos, Fw::MouseWheelDirection direction)
{
    return callLuaField<bool>("onMouseWheel", mousePos, direction);
}

bool UIWidget::onClick(const Point& mousePos)
{
    return callLuaField<bool>("onClick", mousePos);
}

bool UIWidget::onDoubleClick(const Point& mousePos)
{
    return callLuaField<bool>("onDoubleClick", mousePos);
}
