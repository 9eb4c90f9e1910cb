#pragma once

#include "framework/core/LuaObject.h"
#include "framework/core/Timer.h"
#include "framework/core/const.h"
#include "framework/ui/declarations.h"
#include "framework/util/point.h"
#include "framework/util/rect.h"
#include "framework/util/size.h"

#include <map>
#include <string>

/// The node of the user interface. Its code is split by concern:
///   UIWidget.cpp          construction, ids, batch updates, destruction
///   UIWidgetTree.cpp      the child list, moves and lookups
///   UIWidgetGeometry.cpp  rects, margins and paddings, layout hooks, anchors
///   UIWidgetStates.cpp    state bits, enable/show/check, focus, locks, grabs
///   UIWidgetEvents.cpp    input events and their propagation through the tree
/// Widgets are always owned by shared pointers; the parent is held weakly.
class UIWidget : public LuaObject
{
public:
    UIWidget();
    ~UIWidget() override;

    // Tree
    virtual void addChild(const UIWidgetPtr& child);
    void insertChild(int index, const UIWidgetPtr& child);
    void removeChild(const UIWidgetPtr& child);
    void setParent(const UIWidgetPtr& parent);
    void moveChildToIndex(const UIWidgetPtr& child, int index);
    void raise();
    void lower();
    void raiseChild(const UIWidgetPtr& child);
    void lowerChild(const UIWidgetPtr& child);
    void destroy();
    void destroyChildren();
    void setId(const std::string& id);
    void onChildIdChange(const UIWidgetPtr& child);
    void beginBatchUpdate() { ++m_batchUpdateCount; }
    void endBatchUpdate();
    void updateChildrenIndexStates();

    UIWidgetPtr getChildById(const std::string& id) const;
    UIWidgetPtr getChildByIndex(int index) const;
    UIWidgetPtr getChildAfter(const UIWidgetPtr& relative) const;
    UIWidgetPtr getChildBefore(const UIWidgetPtr& relative) const;
    int getChildIndex(const UIWidgetPtr& child) const;
    bool hasChild(const UIWidgetPtr& child) const;
    UIWidgetPtr getRootParent();
    UIWidgetPtr backwardsGetWidgetById(const std::string& id);
    UIWidgetPtr recursiveGetChildById(const std::string& id) const;
    UIWidgetList recursiveGetChildren() const;
    UIWidgetPtr getChildByPos(const Point& point) const;
    UIWidgetPtr recursiveGetChildByPos(const Point& point, bool wantsPhantom) const;
    UIWidgetList recursiveGetChildrenByPos(const Point& point) const;
    UIWidgetList recursiveGetChildrenByMarginPos(const Point& point) const;

    // Geometry and layout hooks
    bool setRect(const Rect& rect);
    Rect getMarginRect() const;
    Rect getPaddingRect() const;
    Rect getChildrenRect() const;
    void bindRectToParent();
    bool isAnchored() const;
    void setLayout(const UILayoutPtr& layout);
    void updateLayout();
    void updateParentLayout();
    void setVirtualOffset(const Point& offset);
    void setFixedSize(bool fixed);
    UIAnchorLayoutPtr getAnchoredLayout() const;
    void addAnchor(Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge);
    void removeAnchor(Fw::AnchorEdge anchoredEdge);
    void fill(const std::string& hookedWidgetId);
    void centerIn(const std::string& hookedWidgetId);
    void breakAnchors();

    void move(int x, int y) { setPosition({x, y}); }
    void setPosition(const Point& position);
    void setX(int x) { setPosition({x, getY()}); }
    void setY(int y) { setPosition({getX(), y}); }
    void resize(int width, int height) { setSize({width, height}); }
    void setSize(const Size& size);
    void setWidth(int width) { setSize({width, getHeight()}); }
    void setHeight(int height) { setSize({getWidth(), height}); }

    void setMarginTop(int margin);
    void setMarginRight(int margin);
    void setMarginBottom(int margin);
    void setMarginLeft(int margin);
    void setMargin(int margin);
    void setMarginHorizontal(int margin);
    void setMarginVertical(int margin);
    void setPaddingTop(int padding);
    void setPaddingRight(int padding);
    void setPaddingBottom(int padding);
    void setPaddingLeft(int padding);
    void setPadding(int padding);
    void setPaddingHorizontal(int padding);
    void setPaddingVertical(int padding);

    bool containsPoint(const Point& point) const { return m_rect.contains(point); }
    bool containsMarginPoint(const Point& point) const { return getMarginRect().contains(point); }
    bool containsPaddingPoint(const Point& point) const { return getPaddingRect().contains(point); }

    // States and focus
    void updateState(Fw::WidgetState state);
    void updateStates();
    void setEnabled(bool enabled);
    void setVisible(bool visible);
    void setChecked(bool checked);
    void setOn(bool on);
    void setFocusable(bool focusable);
    void setPhantom(bool phantom) { m_phantom = phantom; }
    void setDraggable(bool draggable) { m_draggable = draggable; }
    void setClipping(bool clipping) { m_clipping = clipping; }
    void setAutoFocusPolicy(Fw::AutoFocusPolicy policy) { m_autoFocusPolicy = policy; }
    void setLastFocusReason(Fw::FocusReason reason) { m_lastFocusReason = reason; }
    void setAutoRepeatDelay(int delay) { m_autoRepeatDelay = delay; }
    void enable() { setEnabled(true); }
    void disable() { setEnabled(false); }
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    void focus();
    void focusChild(const UIWidgetPtr& child, Fw::FocusReason reason);
    void focusNextChild(Fw::FocusReason reason, bool rotate);
    void focusPreviousChild(Fw::FocusReason reason, bool rotate);
    void recursiveFocus(Fw::FocusReason reason);
    void lockChild(const UIWidgetPtr& child);
    void unlockChild(const UIWidgetPtr& child);
    void lock();
    void unlock();
    bool isChildLocked(const UIWidgetPtr& child) const;
    void grabMouse();
    void ungrabMouse();
    void grabKeyboard();
    void ungrabKeyboard();

    // Input: the manager calls these; each base body raises the Lua field of its name.
    bool propagateOnKeyText(const std::string& keyText);
    bool propagateOnKeyDown(uint8_t keyCode, int keyboardModifiers);
    bool propagateOnKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks);
    bool propagateOnKeyUp(uint8_t keyCode, int keyboardModifiers);
    bool propagateOnMouseEvent(const Point& mousePos, UIWidgetList& widgetList);
    bool propagateOnMouseMove(const Point& mousePos, const Point& mouseMoved, UIWidgetList& widgetList);

    virtual void onGeometryChange(const Rect& oldRect, const Rect& newRect);
    virtual void onLayoutUpdate();
    virtual void onFocusChange(bool focused, Fw::FocusReason reason);
    virtual void onChildFocusChange(const UIWidgetPtr& focusedChild, const UIWidgetPtr& unfocusedChild,
                                    Fw::FocusReason reason);
    virtual void onHoverChange(bool hovered);
    virtual void onVisibilityChange(bool visible);
    virtual bool onDragEnter(const Point& mousePos);
    virtual bool onDragLeave(const UIWidgetPtr& droppedWidget, const Point& mousePos);
    virtual bool onDragMove(const Point& mousePos, const Point& mouseMoved);
    virtual bool onDrop(const UIWidgetPtr& draggedWidget, const Point& mousePos);
    virtual bool onKeyText(const std::string& keyText);
    virtual bool onKeyDown(uint8_t keyCode, int keyboardModifiers);
    virtual bool onKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks);
    virtual bool onKeyUp(uint8_t keyCode, int keyboardModifiers);
    virtual bool onMousePress(const Point& mousePos, Fw::MouseButton button);
    virtual bool onMouseRelease(const Point& mousePos, Fw::MouseButton button);
    virtual bool onMouseMove(const Point& mousePos, const Point& mouseMoved);
    virtual bool onMouseWheel(const Point& mousePos, Fw::MouseWheelDirection direction);
    virtual bool onClick(const Point& mousePos);
    virtual bool onDoubleClick(const Point& mousePos);

    // Accessors
    const std::string& getId() const { return m_id; }
    UIWidgetPtr getParent() const { return m_parent.lock(); }
    UIWidgetPtr getFocusedChild() const { return m_focusedChild; }
    const UIWidgetList& getChildren() const { return m_children; }
    int getChildCount() const { return int(m_children.size()); }
    bool hasChildren() const { return !m_children.empty(); }
    UIWidgetPtr getFirstChild() const { return getChildByIndex(1); }
    UIWidgetPtr getLastChild() const { return getChildByIndex(-1); }
    const UILayoutPtr& getLayout() const { return m_layout; }
    const Rect& getRect() const { return m_rect; }
    int getX() const { return m_rect.x(); }
    int getY() const { return m_rect.y(); }
    Point getPosition() const { return m_rect.topLeft(); }
    int getWidth() const { return m_rect.width(); }
    int getHeight() const { return m_rect.height(); }
    Size getSize() const { return m_rect.size(); }
    const Point& getVirtualOffset() const { return m_virtualOffset; }
    int getMarginTop() const { return m_margin.top; }
    int getMarginRight() const { return m_margin.right; }
    int getMarginBottom() const { return m_margin.bottom; }
    int getMarginLeft() const { return m_margin.left; }
    int getPaddingTop() const { return m_padding.top; }
    int getPaddingRight() const { return m_padding.right; }
    int getPaddingBottom() const { return m_padding.bottom; }
    int getPaddingLeft() const { return m_padding.left; }
    Fw::FocusReason getLastFocusReason() const { return m_lastFocusReason; }
    Fw::AutoFocusPolicy getAutoFocusPolicy() const { return m_autoFocusPolicy; }
    int getAutoRepeatDelay() const { return m_autoRepeatDelay; }
    const Point& getLastClickPosition() const { return m_lastClickPosition; }

    bool hasState(Fw::WidgetState state) const { return state != Fw::InvalidState && (m_states & uint32_t(state)); }
    uint32_t getStates() const { return m_states; }
    bool isActive() const { return hasState(Fw::ActiveState); }
    bool isEnabled() const { return !hasState(Fw::DisabledState); }
    bool isDisabled() const { return hasState(Fw::DisabledState); }
    bool isFocused() const { return hasState(Fw::FocusState); }
    bool isHovered() const { return hasState(Fw::HoverState); }
    bool isPressed() const { return hasState(Fw::PressedState); }
    bool isFirst() const { return hasState(Fw::FirstState); }
    bool isMiddle() const { return hasState(Fw::MiddleState); }
    bool isLast() const { return hasState(Fw::LastState); }
    bool isAlternate() const { return hasState(Fw::AlternateState); }
    bool isChecked() const { return hasState(Fw::CheckedState); }
    bool isOn() const { return hasState(Fw::OnState); }
    bool isDragging() const { return hasState(Fw::DraggingState); }
    bool isHidden() const { return hasState(Fw::HiddenState); }
    bool isVisible() const { return !hasState(Fw::HiddenState); }
    bool isExplicitlyEnabled() const { return m_enabled; }
    bool isExplicitlyVisible() const { return m_visible; }
    bool isFocusable() const { return m_focusable; }
    bool isPhantom() const { return m_phantom; }
    bool isDraggable() const { return m_draggable; }
    bool isFixedSize() const { return m_fixedSize; }
    bool isClipping() const { return m_clipping; }
    bool isDestroyed() const { return m_destroyed; }

private:
    struct Edges
    {
        int top = 0;
        int right = 0;
        int bottom = 0;
        int left = 0;
    };

    void internalDestroy();
    /// Records the child's id in the registry and as a Lua field, unless that name is taken.
    void registerChildId(const UIWidgetPtr& child);
    void unregisterChildId(const UIWidgetPtr& child);
    void giveChildToLayout(const UIWidgetPtr& child);
    /// Logs and answers true when `child` is this widget or one of its ancestors.
    bool refusesAsChild(const UIWidgetPtr& child) const;
    /// Computes a state bit from the tree and the UI manager.
    bool computeState(Fw::WidgetState state) const;
    /// Writes a state bit directly; true when the states changed.
    bool storeState(Fw::WidgetState state, bool on);
    /// Makes the child explicitly enabled or not, outside setEnabled, for locks.
    void setChildLockEnabled(const UIWidgetPtr& child, bool enabled);
    void moveChildToEdge(const UIWidgetPtr& child, bool front);
    /// Focuses the first candidate of a walk over the children, from the focused child on.
    void focusAlong(UIWidgetList walk, Fw::FocusReason reason, bool rotate);
    /// The first focus candidate of a walk over `children`, skipping `skip`.
    static UIWidgetPtr firstFocusCandidate(const UIWidgetList& children, const UIWidgetPtr& skip);
    template <typename Contains>
    void collectChildrenByPos(const Point& point, UIWidgetList& out, const Contains& contains) const;

    std::string m_id;
    Rect m_rect;
    Point m_virtualOffset;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_focusable = true;
    bool m_fixedSize = false;
    bool m_phantom = false;
    bool m_draggable = false;
    bool m_destroyed = false;
    bool m_clipping = false;
    UILayoutPtr m_layout;
    UIWidgetWeakPtr m_parent;
    UIWidgetList m_children;
    UIWidgetList m_lockedChildren; ///< most recent lock at the front
    std::map<UIWidgetPtr, std::string> m_childIdRegistry;
    UIWidgetPtr m_focusedChild;
    Timer m_clickTimer;
    Fw::FocusReason m_lastFocusReason = Fw::ActiveFocusReason;
    Fw::AutoFocusPolicy m_autoFocusPolicy = Fw::AutoFocusLast;
    bool m_geometryEventPending = false;
    bool m_destroying = false; ///< internalDestroy is running; a destroy from its events does nothing
    int m_batchUpdateCount = 0;
    bool m_indexStatesPending = false;
    uint32_t m_states = 0;
    Edges m_margin;
    Edges m_padding;
    int m_autoRepeatDelay = 500; ///< ms
    Point m_lastClickPosition;
};
