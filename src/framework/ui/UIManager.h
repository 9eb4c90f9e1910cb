#pragma once

#include "framework/core/ScheduledEvent.h"
#include "framework/ui/declarations.h"
#include "framework/util/point.h"
#include "framework/util/size.h"

#include <deque>
#include <functional>

struct InputEvent;

/// The root of the widget tree and the router of input through it: it keeps the widgets that
/// receive the mouse and the keyboard, and the hovered, pressed and dragged widgets.
/// Styles, widget files and rendering are not here yet.
class UIManager
{
public:
    void init();
    void terminate();

    void inputEvent(const InputEvent& event);
    /// The window's new size in pixels; the root gets it divided by the scale.
    void resize(const Size& windowSize);

    /// Clamped to 1.0 .. 4.0.
    void scale(float scale);
    float getScale() const { return m_scale; }
    Size getSize() const;
    /// The pointer in UI coordinates.
    Point getMousePosition() const;

    const UIWidgetPtr& getRootWidget() const { return m_rootWidget; }
    const UIWidgetPtr& getMouseReceiver() const { return m_mouseReceiver; }
    const UIWidgetPtr& getKeyboardReceiver() const { return m_keyboardReceiver; }
    const UIWidgetPtr& getDraggingWidget() const { return m_draggingWidget; }
    const UIWidgetPtr& getHoveredWidget() const { return m_hoveredWidget; }
    const UIWidgetPtr& getPressedWidget() const { return m_pressedWidget; }
    void setMouseReceiver(const UIWidgetPtr& widget) { m_mouseReceiver = widget; }
    void setKeyboardReceiver(const UIWidgetPtr& widget) { m_keyboardReceiver = widget; }
    bool isMouseGrabbed() const { return m_mouseReceiver != m_rootWidget; }
    bool isKeyboardGrabbed() const { return m_keyboardReceiver != m_rootWidget; }
    void setDebugWidgetReferences(bool enabled) { m_debugWidgetReferences = enabled; }

    /// Now, or once at the dispatcher's next run however often it is asked before.
    void updateHoveredWidget(bool now = false);
    void updatePressedWidget(const UIWidgetPtr& newPressedWidget, const Point& clickedPos, bool fireClicks = true);
    bool updateDraggingWidget(const UIWidgetPtr& newDraggingWidget, const Point& clickedPos);
    void onWidgetDestroy(const UIWidgetPtr& widget);
    void onWidgetPlacementChange(const UIWidgetPtr& widget);

    /// What the application tells the widgets: its mobile mode (the "mobile" state) and a way to
    /// learn that what the widgets show has changed (its cached foreground pane must be redrawn).
    void setMobile(bool mobile) { m_mobile = mobile; }
    bool isMobile() const { return m_mobile; }
    void setUiChangedCallback(std::function<void()> callback) { m_uiChangedCallback = std::move(callback); }
    void notifyUiChanged() const
    {
        if (m_uiChangedCallback)
            m_uiChangedCallback();
    }

private:
    void applyHoveredWidget();
    void queueHoverUpdate();
    void scheduleDestroyedWidgetsCheck();
    static void checkDestroyedWidgets(const std::deque<UIWidgetPtr>& widgets);
    Point toUiCoordinates(const Point& windowPoint) const;
    void resizeRoot();

    UIWidgetPtr m_rootWidget;
    UIWidgetPtr m_mouseReceiver;
    UIWidgetPtr m_keyboardReceiver;
    UIWidgetPtr m_draggingWidget;
    UIWidgetPtr m_hoveredWidget;
    UIWidgetPtr m_pressedWidget;
    bool m_hoverUpdatePending = false;
    bool m_debugWidgetReferences = false;
    std::deque<UIWidgetPtr> m_destroyedWidgets;
    ScheduledEventPtr m_checkEvent;
    Size m_windowSize{-1, -1};
    float m_scale = 1.0f;
    /// The pointer in window pixels, as the last input event carried it.
    Point m_windowMousePos;
    bool m_mobile = false;
    std::function<void()> m_uiChangedCallback;
};

extern UIManager g_ui;
