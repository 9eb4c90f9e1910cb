#pragma once

#include "framework/core/ScheduledEvent.h"
#include "framework/core/const.h"
#include "framework/markup/QvMLNode.h"
#include "framework/ui/declarations.h"
#include "framework/util/point.h"
#include "framework/util/size.h"

#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct InputEvent;
class FrameBuffer;
using FrameBufferPtr = std::shared_ptr<FrameBuffer>;

/// The root of the widget tree and the router of input through it: it keeps the widgets that
/// receive the mouse and the keyboard, and the hovered, pressed and dragged widgets. It also keeps the
/// style registry and the style variables, and makes widgets from styles and `.qvui` files
/// (UIManagerStyles.cpp). It draws the tree for the application's panes, through an off-screen picture
/// at UI scales other than 1 (UIManagerRender.cpp).
class UIManager
{
public:
    void init();
    void terminate();

    // Styles and widget creation

    /// The style of that name; a name beginning "UI" that is not registered yet becomes a class style.
    QvMLNodePtr getStyle(const std::string& styleName);
    /// The style's "__class", or "".
    std::string getStyleClass(const std::string& styleName);
    /// Imports every declaration and variable of a `.qvui` file; false, logged, at the first error.
    bool importStyle(const std::string& fileName);
    bool importStyleFromString(const std::string& text);
    /// One top-level node: a "$var-" variable or a "Name < Base" declaration. Throws on error.
    void importStyleFromQvML(const QvMLNodePtr& styleNode);
    /// Empties the style registry; the variables stay.
    void clearStyles();
    /// Makes the widget a node describes, with its children, through its class's Lua `create`.
    /// Throws on error; a widget whose creation failed is destroyed, so nothing half made stays
    /// under the parent.
    UIWidgetPtr createWidgetFromQvML(const QvMLNodePtr& widgetNode, const UIWidgetPtr& parent);
    /// As createWidgetFromQvML of a bare node of that style; errors are logged and give none.
    UIWidgetPtr createWidget(const std::string& styleName, const UIWidgetPtr& parent);
    /// The main widget of a `.qvui` file (none when it declares none); errors are logged and give none.
    UIWidgetPtr loadUI(const std::string& fileName, const UIWidgetPtr& parent);
    UIWidgetPtr loadUIFromString(const std::string& text, const UIWidgetPtr& parent);
    UIWidgetPtr displayUI(const std::string& fileName) { return loadUI(fileName, m_rootWidget); }
    /// A "$var-" value's variable (made empty when missing); other values unchanged.
    std::string getQvUIVar(const std::string& value);
    /// The variable named by the text (with or without "$var-"), or the text itself; adds nothing.
    std::string getQvUIVarSafe(const std::string& text);

    void inputEvent(const InputEvent& event);
    /// The window's new size in pixels; the root gets it divided by the scale.
    void resize(const Size& windowSize);
    /// Draws the panes of `drawPane`'s bits: the map widgets' map pane first, then the widget tree.
    void render(Fw::DrawPane drawPane);
    /// The map widgets, which draw the map pane; not owned: a map widget leaves the list as it dies.
    void addMapWidget(UIWidget* widget);
    void removeMapWidget(UIWidget* widget);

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
    /// Registers the declarations and variables of a parsed document; with `parent`, also creates its
    /// one main widget (loadUI), which it returns.
    UIWidgetPtr loadDocument(const QvMLNodePtr& document, const UIWidgetPtr& parent, bool acceptsVariables);
    struct Creation;
    UIWidgetPtr createWidgetFromNode(const QvMLNodePtr& widgetNode, const UIWidgetPtr& parent);
    void applyHoveredWidget();
    void queueHoverUpdate();
    void scheduleDestroyedWidgetsCheck();
    static void checkDestroyedWidgets(const std::deque<UIWidgetPtr>& widgets);
    Point toUiCoordinates(const Point& windowPoint) const;
    void resizeRoot();
    /// Makes or resizes the scaled UI's picture to the root's size once the graphics device exists.
    void updateFrameBuffer();
    /// Whether the map widget and every ancestor up to the root are explicitly visible.
    bool isMapWidgetShown(const UIWidget& widget) const;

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
    std::vector<UIWidget*> m_mapWidgets;
    Size m_windowSize{-1, -1};
    float m_scale = 1.0f;
    /// The tree drawn at UI resolution while the scale is not 1, stretched over the window.
    FrameBufferPtr m_frameBuffer;
    bool m_frameBufferDirty = true;
    /// The pointer in window pixels, as the last input event carried it.
    Point m_windowMousePos;
    bool m_mobile = false;
    std::function<void()> m_uiChangedCallback;
    /// A registered name may map to no style: a declaration that failed on its base.
    std::unordered_map<std::string, QvMLNodePtr> m_styles;
    /// The outermost createWidgetFromQvML under way, if any.
    Creation* m_creation = nullptr;
};

extern UIManager g_ui;
