/*
 * Gives Lua scripts the UIWidget class: a function that creates a plain widget, and the members
 * that arrange, change and query one. A single function registers the class, then its create
 * function, then one member after another through a small local helper. The class has to be
 * registered before anything is bound to it; after that the order of the lines only groups them,
 * since each adds a name of its own. No widget is touched here, as the members run when a script
 * calls them.
 */
#include "framework/luaapi/FrameworkLuaApiSegments.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/ui/UIAnchorLayout.h"
#include "framework/ui/UIWidget.h"

#include <memory>

namespace luaapi {

void registerWidgetClass(LuaInterface& lua)
{
    lua.registerClass<UIWidget>();
    // Makes a bare UIWidget and passes it no parent; a script places it afterwards, for example
    // with addChild or setParent. The returned shared pointer is the only owner at that moment.
    lua.bindClassStaticFunction<UIWidget>("create", [] { return std::make_shared<UIWidget>(); });
    // Spells out UIWidget once for all entries, so a member that UIWidget inherits is still bound
    // under UIWidget, although its pointer has the base's type. As `member` is auto, its type
    // comes from the argument: an overloaded member has no single type and does not compile here
    // until a static_cast picks one. Default arguments are not part of a member pointer's type, so
    // the binder sees the full parameter list, including what C++ callers may leave out.
    const auto bind = [&lua](const char* name, auto member) { lua.bindClassMemberFunction<UIWidget>(name, member); };

    // Tree, focus and anchors; `addChild` goes through the virtual slot, so derived widgets' own run.
    bind("addChild", &UIWidget::addChild);
    bind("insertChild", &UIWidget::insertChild);
    bind("removeChild", &UIWidget::removeChild);
    bind("focusChild", &UIWidget::focusChild);
    bind("focusNextChild", &UIWidget::focusNextChild);
    bind("focusPreviousChild", &UIWidget::focusPreviousChild);
    bind("lowerChild", &UIWidget::lowerChild);
    bind("raiseChild", &UIWidget::raiseChild);
    bind("moveChildToIndex", &UIWidget::moveChildToIndex);
    bind("lockChild", &UIWidget::lockChild);
    bind("unlockChild", &UIWidget::unlockChild);
    bind("addAnchor", &UIWidget::addAnchor);
    bind("removeAnchor", &UIWidget::removeAnchor);
    bind("fill", &UIWidget::fill);
    bind("centerIn", &UIWidget::centerIn);
    bind("breakAnchors", &UIWidget::breakAnchors);
    bind("updateParentLayout", &UIWidget::updateParentLayout);
    bind("updateLayout", &UIWidget::updateLayout);
    bind("lock", &UIWidget::lock);
    bind("unlock", &UIWidget::unlock);
    bind("focus", &UIWidget::focus);
    bind("lower", &UIWidget::lower);
    bind("raise", &UIWidget::raise);
    // A grab and its release are separate script calls, like lock and unlock above; an error
    // raised between the two leaves the second one unmade.
    bind("grabMouse", &UIWidget::grabMouse);
    bind("ungrabMouse", &UIWidget::ungrabMouse);
    bind("grabKeyboard", &UIWidget::grabKeyboard);
    bind("ungrabKeyboard", &UIWidget::ungrabKeyboard);
    bind("bindRectToParent", &UIWidget::bindRectToParent);
    // An ordinary member call that does not free the object itself: the memory of a widget from
    // create goes with the last shared pointer to it. A script can therefore still hold a widget
    // it has destroyed, and isDestroyed, bound below, lets it ask.
    bind("destroy", &UIWidget::destroy);
    bind("destroyChildren", &UIWidget::destroyChildren);

    // Each setter in this group has a reader bound further down, such as getId for setId or isOn
    // for setOn. Enabled and visible have a second one, isExplicitlyEnabled and
    // isExplicitlyVisible, so a script has to choose which answer it needs.
    bind("setId", &UIWidget::setId);
    bind("setParent", &UIWidget::setParent);
    bind("setLayout", &UIWidget::setLayout);
    bind("setRect", &UIWidget::setRect);
    bind("setEnabled", &UIWidget::setEnabled);
    bind("setVisible", &UIWidget::setVisible);
    bind("setOn", &UIWidget::setOn);
    bind("setChecked", &UIWidget::setChecked);
    bind("setFocusable", &UIWidget::setFocusable);
    bind("setPhantom", &UIWidget::setPhantom);
    bind("setDraggable", &UIWidget::setDraggable);
    bind("setFixedSize", &UIWidget::setFixedSize);
    bind("setClipping", &UIWidget::setClipping);
    bind("setLastFocusReason", &UIWidget::setLastFocusReason);
    bind("setAutoFocusPolicy", &UIWidget::setAutoFocusPolicy);
    bind("setAutoRepeatDelay", &UIWidget::setAutoRepeatDelay);
    bind("setVirtualOffset", &UIWidget::setVirtualOffset);

    bind("isVisible", &UIWidget::isVisible);
    bind("isChildLocked", &UIWidget::isChildLocked);
    bind("hasChild", &UIWidget::hasChild);
    bind("getChildIndex", &UIWidget::getChildIndex);
    // Nothing here closes a batch when the script's function ends. A script that begins one has to
    // reach endBatchUpdate on every path, with pcall around code that may raise an error.
    bind("beginBatchUpdate", &UIWidget::beginBatchUpdate);
    bind("endBatchUpdate", &UIWidget::endBatchUpdate);

    bind("getMarginRect", &UIWidget::getMarginRect);
    bind("getPaddingRect", &UIWidget::getPaddingRect);
    bind("getChildrenRect", &UIWidget::getChildrenRect);
    bind("getAnchoredLayout", &UIWidget::getAnchoredLayout);
    bind("getRootParent", &UIWidget::getRootParent);
    bind("getChildAfter", &UIWidget::getChildAfter);
    bind("getChildBefore", &UIWidget::getChildBefore);
    bind("getChildById", &UIWidget::getChildById);
    bind("getChildByPos", &UIWidget::getChildByPos);
    bind("getChildByIndex", &UIWidget::getChildByIndex);
    bind("recursiveGetChildById", &UIWidget::recursiveGetChildById);
    bind("recursiveGetChildByPos", &UIWidget::recursiveGetChildByPos);
    bind("recursiveGetChildren", &UIWidget::recursiveGetChildren);
    bind("recursiveGetChildrenByPos", &UIWidget::recursiveGetChildrenByPos);
    bind("recursiveGetChildrenByMarginPos", &UIWidget::recursiveGetChildrenByMarginPos);
    bind("backwardsGetWidgetById", &UIWidget::backwardsGetWidgetById);

    bind("resize", &UIWidget::resize);
    bind("move", &UIWidget::move);
    // These four are bound to members of their own and not to setVisible or setEnabled, so
    // rebinding one route leaves the other as it was.
    bind("hide", &UIWidget::hide);
    bind("show", &UIWidget::show);
    bind("disable", &UIWidget::disable);
    bind("enable", &UIWidget::enable);

    bind("isActive", &UIWidget::isActive);
    bind("isEnabled", &UIWidget::isEnabled);
    bind("isDisabled", &UIWidget::isDisabled);
    bind("isFocused", &UIWidget::isFocused);
    bind("isHovered", &UIWidget::isHovered);
    bind("isPressed", &UIWidget::isPressed);
    bind("isFirst", &UIWidget::isFirst);
    bind("isMiddle", &UIWidget::isMiddle);
    bind("isLast", &UIWidget::isLast);
    bind("isAlternate", &UIWidget::isAlternate);
    bind("isChecked", &UIWidget::isChecked);
    bind("isOn", &UIWidget::isOn);
    bind("isDragging", &UIWidget::isDragging);
    bind("isHidden", &UIWidget::isHidden);
    bind("isExplicitlyEnabled", &UIWidget::isExplicitlyEnabled);
    bind("isExplicitlyVisible", &UIWidget::isExplicitlyVisible);
    bind("isFocusable", &UIWidget::isFocusable);
    bind("isPhantom", &UIWidget::isPhantom);
    bind("isDraggable", &UIWidget::isDraggable);
    bind("isFixedSize", &UIWidget::isFixedSize);
    bind("isClipping", &UIWidget::isClipping);
    bind("isDestroyed", &UIWidget::isDestroyed);
    bind("hasChildren", &UIWidget::hasChildren);

    bind("containsMarginPoint", &UIWidget::containsMarginPoint);
    bind("containsPaddingPoint", &UIWidget::containsPaddingPoint);
    bind("containsPoint", &UIWidget::containsPoint);

    bind("getId", &UIWidget::getId);
    bind("getParent", &UIWidget::getParent);
    bind("getFocusedChild", &UIWidget::getFocusedChild);
    bind("getChildren", &UIWidget::getChildren);
    bind("getFirstChild", &UIWidget::getFirstChild);
    bind("getLastChild", &UIWidget::getLastChild);
    bind("getLayout", &UIWidget::getLayout);
    bind("getChildCount", &UIWidget::getChildCount);
    bind("getLastFocusReason", &UIWidget::getLastFocusReason);
    bind("getAutoFocusPolicy", &UIWidget::getAutoFocusPolicy);
    bind("getAutoRepeatDelay", &UIWidget::getAutoRepeatDelay);
    bind("getVirtualOffset", &UIWidget::getVirtualOffset);
    bind("getLastClickPosition", &UIWidget::getLastClickPosition);

    // Each of these six has a matching reader below, from getX to getSize; the whole rectangle
    // goes through setRect and getRect.
    bind("setX", &UIWidget::setX);
    bind("setY", &UIWidget::setY);
    bind("setWidth", &UIWidget::setWidth);
    bind("setHeight", &UIWidget::setHeight);
    bind("setSize", &UIWidget::setSize);
    bind("setPosition", &UIWidget::setPosition);

    // The forms that are not named after one side, setMargin, setMarginHorizontal and
    // setMarginVertical, have no reader of their own, and padding follows the same pattern. To
    // save and restore a widget's margins, a script makes four reads, from getMarginTop to
    // getMarginLeft, and four writes.
    bind("setMargin", &UIWidget::setMargin);
    bind("setMarginHorizontal", &UIWidget::setMarginHorizontal);
    bind("setMarginVertical", &UIWidget::setMarginVertical);
    bind("setMarginTop", &UIWidget::setMarginTop);
    bind("setMarginRight", &UIWidget::setMarginRight);
    bind("setMarginBottom", &UIWidget::setMarginBottom);
    bind("setMarginLeft", &UIWidget::setMarginLeft);
    bind("setPadding", &UIWidget::setPadding);
    bind("setPaddingHorizontal", &UIWidget::setPaddingHorizontal);
    bind("setPaddingVertical", &UIWidget::setPaddingVertical);
    bind("setPaddingTop", &UIWidget::setPaddingTop);
    bind("setPaddingRight", &UIWidget::setPaddingRight);
    bind("setPaddingBottom", &UIWidget::setPaddingBottom);
    bind("setPaddingLeft", &UIWidget::setPaddingLeft);

    bind("getX", &UIWidget::getX);
    bind("getY", &UIWidget::getY);
    bind("getPosition", &UIWidget::getPosition);
    bind("getWidth", &UIWidget::getWidth);
    bind("getHeight", &UIWidget::getHeight);
    bind("getSize", &UIWidget::getSize);
    bind("getRect", &UIWidget::getRect);
    bind("getMarginTop", &UIWidget::getMarginTop);
    bind("getMarginRight", &UIWidget::getMarginRight);
    bind("getMarginBottom", &UIWidget::getMarginBottom);
    bind("getMarginLeft", &UIWidget::getMarginLeft);
    bind("getPaddingTop", &UIWidget::getPaddingTop);
    bind("getPaddingRight", &UIWidget::getPaddingRight);
    bind("getPaddingBottom", &UIWidget::getPaddingBottom);
    bind("getPaddingLeft", &UIWidget::getPaddingLeft);
}

} // namespace luaapi
