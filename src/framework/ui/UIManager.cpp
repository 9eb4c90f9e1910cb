/*
 * Sends window input to the widgets and keeps track of which one is pressed, dragged and hovered.
 * Keys go to the keyboard receiver, mouse presses, releases and moves to the mouse receiver, and
 * the wheel to the root. A left press sets the pressed widget, a long enough move turns it into
 * the dragged one, and the release ends in a drop or a click. State members change before the
 * handlers they concern are called, because a handler may destroy widgets and so come back through
 * onWidgetDestroy(). With reference debugging on, destroyed widgets are kept for a while and then
 * checked for leftover references.
 */
#include "framework/ui/UIManager.h"

#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/lua/LuaInterface.h"
#include "framework/markup/QvUIVariables.h"
#include "framework/ui/UIWidget.h"
#include "framework/window/InputEvent.h"

#include <algorithm>
#include <cmath>

UIManager g_ui;

namespace {

/// A press must move this far (pixels, straight line) from where it landed before a drag begins.
constexpr double kDragThreshold = 4.0;

} // namespace

void UIManager::init()
{
    m_rootWidget = std::make_shared<UIWidget>();
    m_rootWidget->setId("root");
    m_mouseReceiver = m_rootWidget;
    m_keyboardReceiver = m_rootWidget;
}

void UIManager::terminate()
{
    if (m_rootWidget)
        m_rootWidget->destroy();
    m_mouseReceiver = nullptr;
    m_keyboardReceiver = nullptr;
    m_rootWidget = nullptr;
    m_draggingWidget = nullptr;
    m_hoveredWidget = nullptr;
    m_pressedWidget = nullptr;
    // A hover update still queued finds no root and must not block the next one.
    m_hoverUpdatePending = false;
    // The list holds strong references, so its widgets cannot be freed before it is cleared.
    m_destroyedWidgets.clear();
    if (m_checkEvent)
        m_checkEvent->cancel();
    m_checkEvent = nullptr;
    m_frameBuffer = nullptr;
    clearStyles();
    g_qvUIVars.clear();
}

Point UIManager::toUiCoordinates(const Point& windowPoint) const
{
    if (m_scale == 1.0f)
        return windowPoint;
    // The casts cut towards zero: at scale 2, window x 101 becomes 50.
    return Point(int(float(windowPoint.x) / m_scale), int(float(windowPoint.y) / m_scale));
}

Point UIManager::getMousePosition() const
{
    return toUiCoordinates(m_windowMousePos);
}

void UIManager::inputEvent(const InputEvent& event)
{
    // Kept in window pixels, so that getMousePosition() converts it with the scale in force when
    // it is asked, as a queued hover update does later.
    m_windowMousePos = event.mousePos;
    const Point mousePos = toUiCoordinates(event.mousePos);
    const Point mouseMoved = toUiCoordinates(event.mouseMoved);
    // The receivers are held here: a handler may ungrab or destroy them meanwhile.
    const UIWidgetPtr keyboardReceiver = m_keyboardReceiver;
    const UIWidgetPtr mouseReceiver = m_mouseReceiver;

    switch (event.type) {
    case Fw::KeyTextInputEvent:
        if (keyboardReceiver)
            keyboardReceiver->propagateOnKeyText(event.keyText);
        break;
    case Fw::KeyDownInputEvent:
        if (keyboardReceiver)
            keyboardReceiver->propagateOnKeyDown(event.keyCode, event.keyboardModifiers);
        break;
    case Fw::KeyPressInputEvent:
        if (keyboardReceiver)
            keyboardReceiver->propagateOnKeyPress(event.keyCode, event.keyboardModifiers, event.autoRepeatTicks);
        break;
    case Fw::KeyUpInputEvent:
        if (keyboardReceiver)
            keyboardReceiver->propagateOnKeyUp(event.keyCode, event.keyboardModifiers);
        break;
    case Fw::MousePressInputEvent: {
        if (!mouseReceiver)
            break;
        if (event.mouseButton == Fw::MouseLeftButton && mouseReceiver->isVisible()) {
            // A disabled widget on top takes the press away from whatever lies beneath it: nothing
            // becomes pressed, so neither a click nor a drag can follow.
            UIWidgetPtr pressed = mouseReceiver->recursiveGetChildByPos(mousePos, false);
            if (pressed && pressed->isDisabled())
                pressed = nullptr;
            updatePressedWidget(pressed, mousePos);
        }
        UIWidgetList widgets;
        mouseReceiver->propagateOnMouseEvent(mousePos, widgets);
        for (const UIWidgetPtr& widget : widgets) {
            // Each widget is focused before its own handler runs; the first handler to return true
            // keeps the press from the rest.
            widget->recursiveFocus(Fw::MouseFocusReason);
            if (widget->onMousePress(mousePos, event.mouseButton))
                break;
        }
        break;
    }
    case Fw::MouseReleaseInputEvent: {
        if (!mouseReceiver)
            break;
        bool dropped = false;
        // The drop is settled before any release handler runs. When the dragged widget's
        // onDragLeave() returns true, the release handlers are skipped and no click is fired.
        if (m_draggingWidget && event.mouseButton == Fw::MouseLeftButton)
            dropped = updateDraggingWidget(nullptr, mousePos);
        if (!dropped) {
            UIWidgetList widgets;
            mouseReceiver->propagateOnMouseEvent(mousePos, widgets);
            // The pressed widget hears its release first, even when the mouse has left it.
            if (const UIWidgetPtr pressed = m_pressedWidget) {
                const auto it = std::find(widgets.begin(), widgets.end(), pressed);
                if (it != widgets.end())
                    widgets.erase(it);
                widgets.insert(widgets.begin(), pressed);
            }
            for (const UIWidgetPtr& widget : widgets)
                if (widget->onMouseRelease(mousePos, event.mouseButton))
                    break;
        }
        if (m_pressedWidget && event.mouseButton == Fw::MouseLeftButton)
            updatePressedWidget(nullptr, mousePos, !dropped);
        break;
    }
    case Fw::MouseMoveInputEvent: {
        if (const UIWidgetPtr pressed = m_pressedWidget;
            pressed && pressed->isDraggable() && pressed != m_draggingWidget) {
            // Measured from the press, not from the last move: a delta of (3, 3) is about 4.24
            // long and starts the drag, (0, 3) does not. If onDragEnter() refuses, the next move
            // tries again.
            const Point delta = mousePos - pressed->getLastClickPosition();
            // The drag starts from where the mouse was before this move, so that onDragMove()
            // below can still report the whole step.
            if (std::hypot(double(delta.x), double(delta.y)) >= kDragThreshold)
                updateDraggingWidget(pressed, mousePos - mouseMoved);
        }
        applyHoveredWidget();
        // The dragged widget is asked first, then the pressed one, then those the receiver
        // collects; the first to return true ends the move.
        if (const UIWidgetPtr dragging = m_draggingWidget; dragging && dragging->onDragMove(mousePos, mouseMoved))
            break;
        if (const UIWidgetPtr pressed = m_pressedWidget; pressed && pressed->onMouseMove(mousePos, mouseMoved))
            break;
        if (!mouseReceiver)
            break;
        UIWidgetList widgets;
        mouseReceiver->propagateOnMouseMove(mousePos, mouseMoved, widgets);
        for (const UIWidgetPtr& widget : widgets)
            if (widget->onMouseMove(mousePos, mouseMoved))
                break;
        break;
    }
    case Fw::MouseWheelInputEvent: {
        // The wheel ignores a mouse grab.
        if (!m_rootWidget)
            break;
        const UIWidgetPtr root = m_rootWidget;
        UIWidgetList widgets;
        root->propagateOnMouseEvent(mousePos, widgets);
        for (const UIWidgetPtr& widget : widgets)
            if (widget->onMouseWheel(mousePos, event.wheelDirection))
                break;
        break;
    }
    default:
        break;
    }
}

void UIManager::updatePressedWidget(const UIWidgetPtr& newPressedWidget, const Point& clickedPos, bool fireClicks)
{
    // The local reference keeps the old widget alive through onClick(). As the member has already
    // changed, destroying that widget in its click handler does not bring onWidgetDestroy() back
    // here for it.
    const UIWidgetPtr oldPressedWidget = m_pressedWidget;
    m_pressedWidget = newPressedWidget;

    // A click is a left release over the widget that got the left press, with no drop between.
    if (fireClicks && oldPressedWidget && !oldPressedWidget->isDisabled() &&
        oldPressedWidget->containsPoint(clickedPos))
        oldPressedWidget->onClick(clickedPos);

    if (newPressedWidget)
        newPressedWidget->updateState(Fw::PressedState);
    if (oldPressedWidget)
        oldPressedWidget->updateState(Fw::PressedState);
}

bool UIManager::updateDraggingWidget(const UIWidgetPtr& newDraggingWidget, const Point& clickedPos)
{
    bool accepted = false;
    const UIWidgetPtr oldDraggingWidget = m_draggingWidget;
    // Cleared before onDrop() and onDragLeave(), so that a handler destroying the dragged widget
    // does not end the same drag twice.
    m_draggingWidget = nullptr;

    if (oldDraggingWidget) {
        UIWidgetPtr droppedWidget;
        if (!clickedPos.isNull() && m_rootWidget) {
            // The first widget whose onDrop() returns true becomes the target. With a null
            // position nobody is asked, and onDragLeave() gets no target.
            for (const UIWidgetPtr& widget : m_rootWidget->recursiveGetChildrenByPos(clickedPos)) {
                if (widget->onDrop(oldDraggingWidget, clickedPos)) {
                    droppedWidget = widget;
                    break;
                }
            }
        }
        accepted = oldDraggingWidget->onDragLeave(droppedWidget, clickedPos);
        oldDraggingWidget->updateState(Fw::DraggingState);
    }

    // A refusal in onDragEnter() leaves nothing dragged, and the result then depends on the old
    // widget alone.
    if (newDraggingWidget && newDraggingWidget->onDragEnter(clickedPos)) {
        m_draggingWidget = newDraggingWidget;
        newDraggingWidget->updateState(Fw::DraggingState);
        accepted = true;
    }
    return accepted;
}

// Hover

void UIManager::queueHoverUpdate()
{
    if (m_hoverUpdatePending)
        return;
    // Requests made before the dispatcher runs share one event.
    m_hoverUpdatePending = true;
    g_dispatcher.addEvent([this] { applyHoveredWidget(); });
}

void UIManager::updateHoveredWidget(bool now)
{
    if (now)
        applyHoveredWidget();
    else
        queueHoverUpdate();
}

void UIManager::applyHoveredWidget()
{
    if (!m_rootWidget)
        return;
    // Cleared before the handlers run, so that a change they cause can queue a new update. An
    // event still queued after a direct call does no harm: with the same widget under the mouse it
    // returns early.
    m_hoverUpdatePending = false;

    // Taken from the root, not the mouse receiver, so the hover works while the mouse is grabbed.
    UIWidgetPtr candidate = m_rootWidget->recursiveGetChildByPos(getMousePosition(), false);
    if (candidate && candidate->isDisabled())
        candidate = nullptr;
    if (candidate == m_hoveredWidget)
        return;

    const UIWidgetPtr oldHovered = m_hoveredWidget;
    // Stored before either widget is told; the old one hears that it lost the hover before the new
    // one hears that it gained it.
    m_hoveredWidget = candidate;
    if (oldHovered) {
        oldHovered->updateState(Fw::HoverState);
        oldHovered->onHoverChange(false);
    }
    if (candidate) {
        candidate->updateState(Fw::HoverState);
        candidate->onHoverChange(true);
    }
}

void UIManager::onWidgetPlacementChange(const UIWidgetPtr& widget)
{
    if (widget && widget->containsPoint(getMousePosition()))
        queueHoverUpdate();
}

// Destruction

void UIManager::onWidgetDestroy(const UIWidgetPtr& widget)
{
    // A destroyed receiver hands its input back to the root, which also ends a grab.
    if (widget == m_keyboardReceiver)
        m_keyboardReceiver = m_rootWidget;
    if (widget == m_mouseReceiver)
        m_mouseReceiver = m_rootWidget;
    if (widget == m_hoveredWidget)
        queueHoverUpdate();
    // A widget destroyed while pressed was never released over: no click.
    if (widget == m_pressedWidget)
        updatePressedWidget(nullptr, Point(), false);
    if (widget == m_draggingWidget)
        updateDraggingWidget(nullptr, Point());

    if (!m_debugWidgetReferences || !m_rootWidget || widget == m_rootWidget)
        return;
    m_destroyedWidgets.push_back(widget);
    scheduleDestroyedWidgetsCheck();
}

void UIManager::scheduleDestroyedWidgetsCheck()
{
    // While a check is waiting, further destroyed widgets join its batch.
    if (m_checkEvent && !m_checkEvent->isExecuted() && !m_checkEvent->isCanceled())
        return;
    m_checkEvent = g_dispatcher.scheduleEvent(
        [this] {
            // Collecting first lets go of widgets that only Lua garbage still refers to.
            g_lua.collectGarbage();
            std::deque<UIWidgetPtr> widgets;
            // Swapping empties the member, so widgets destroyed from here on form a new batch with
            // a check of its own.
            widgets.swap(m_destroyedWidgets);
            g_dispatcher.scheduleEvent([widgets = std::move(widgets)] { checkDestroyedWidgets(widgets); }, 1);
        },
        1000);
}

void UIManager::checkDestroyedWidgets(const std::deque<UIWidgetPtr>& widgets)
{
    g_lua.collectGarbage();
    for (const UIWidgetPtr& widget : widgets) {
        // One reference belongs to the list itself: a use count of 3 is reported as 2 left.
        const long references = widget.use_count() - 1;
        if (references == 0)
            continue;
        if (const UIWidgetPtr parent = widget->getParent())
            g_logger.warning("Widget {}::{} (parent: {}::{}) destroyed but still have {} reference(s) left",
                             widget->getStyleName(), widget->getId(), parent->getStyleName(), parent->getId(),
                             references);
        else
            g_logger.warning("Widget {}::{} destroyed but still have {} reference(s) left", widget->getStyleName(),
                             widget->getId(), references);
    }
}
