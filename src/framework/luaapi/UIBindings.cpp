/*
 * Gives Lua scripts the UI manager and the layout classes by tying script names to C++ member
 * functions. The manager's members are bound to the one g_ui object, so a script passes no object,
 * while a layout's are bound per class and run on the layout the script calls them on. Both
 * functions only fill the LuaInterface they are given; the bound members run later, when a script
 * calls them. A table or base class is registered before the lines that name it, and new entries
 * have to keep that order.
 */
#include "framework/luaapi/FrameworkLuaApiSegments.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/ui/UIAnchorLayout.h"
#include "framework/ui/UIBoxLayout.h"
#include "framework/ui/UIGridLayout.h"
#include "framework/ui/UIHorizontalLayout.h"
#include "framework/ui/UILayout.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIVerticalLayout.h"
#include "framework/ui/UIWidget.h"

#include <memory>

namespace luaapi {

// Stores the address of the manager in each entry, so g_ui has to outlive the scripts that use the
// table. The quoted name is what scripts see and the member pointer is what runs. The compiler
// checks only the pointer: renaming a C++ member forces an edit here, while a mistyped string
// still compiles.
void registerUIManager(LuaInterface& lua)
{
    // The calls below refer to the table by this same string; an entry bound as "scale" is then
    // reached from a script as g_ui.scale.
    lua.registerGlobalTable("g_ui");
    lua.bindSingletonFunction("g_ui", "clearStyles", &UIManager::clearStyles, &g_ui);
    lua.bindSingletonFunction("g_ui", "importStyle", &UIManager::importStyle, &g_ui);
    lua.bindSingletonFunction("g_ui", "importStyleFromString", &UIManager::importStyleFromString, &g_ui);
    lua.bindSingletonFunction("g_ui", "getStyle", &UIManager::getStyle, &g_ui);
    lua.bindSingletonFunction("g_ui", "getStyleClass", &UIManager::getStyleClass, &g_ui);
    lua.bindSingletonFunction("g_ui", "loadUI", &UIManager::loadUI, &g_ui);
    lua.bindSingletonFunction("g_ui", "loadUIFromString", &UIManager::loadUIFromString, &g_ui);
    lua.bindSingletonFunction("g_ui", "displayUI", &UIManager::displayUI, &g_ui);
    lua.bindSingletonFunction("g_ui", "createWidget", &UIManager::createWidget, &g_ui);
    lua.bindSingletonFunction("g_ui", "createWidgetFromQvML", &UIManager::createWidgetFromQvML, &g_ui);
    lua.bindSingletonFunction("g_ui", "getRootWidget", &UIManager::getRootWidget, &g_ui);
    lua.bindSingletonFunction("g_ui", "getDraggingWidget", &UIManager::getDraggingWidget, &g_ui);
    lua.bindSingletonFunction("g_ui", "getPressedWidget", &UIManager::getPressedWidget, &g_ui);
    lua.bindSingletonFunction("g_ui", "isMouseGrabbed", &UIManager::isMouseGrabbed, &g_ui);
    lua.bindSingletonFunction("g_ui", "isKeyboardGrabbed", &UIManager::isKeyboardGrabbed, &g_ui);
    lua.bindSingletonFunction("g_ui", "getQvUIVarSafe", &UIManager::getQvUIVarSafe, &g_ui);
    lua.bindSingletonFunction("g_ui", "setDebugWidgetReferences", &UIManager::setDebugWidgetReferences, &g_ui);
    lua.bindSingletonFunction("g_ui", "scale", &UIManager::scale, &g_ui);
    lua.bindSingletonFunction("g_ui", "getScale", &UIManager::getScale, &g_ui);
    // g_window has entries with these two names as well, bound in registerWindow, but those run
    // PlatformWindow's members, so the tables are not interchangeable.
    lua.bindSingletonFunction("g_ui", "getMousePosition", &UIManager::getMousePosition, &g_ui);
    lua.bindSingletonFunction("g_ui", "getSize", &UIManager::getSize, &g_ui);
}

// Registers UILayout, then UIBoxLayout with its vertical and horizontal forms, then the grid and
// anchor layouts directly under UILayout. A member bound on a base is not repeated below it, apart
// from isUIGridLayout: setSpacing for a vertical layout is the UIBoxLayout entry. UILayout and
// UIBoxLayout get no create, so a script makes one of the other four.
void registerLayoutClasses(LuaInterface& lua)
{
    // The type tests, addWidget, removeWidget and applyStyle dispatch to the object's own class. A
    // create function takes the parent widget, which nil or a non-widget object leaves empty.
    lua.registerClass<UILayout>();
    lua.bindClassMemberFunction<UILayout>("update", &UILayout::update);
    lua.bindClassMemberFunction<UILayout>("updateLater", &UILayout::updateLater);
    lua.bindClassMemberFunction<UILayout>("applyStyle", &UILayout::applyStyle);
    lua.bindClassMemberFunction<UILayout>("addWidget", &UILayout::addWidget);
    lua.bindClassMemberFunction<UILayout>("removeWidget", &UILayout::removeWidget);
    // Two separate calls with no guard to pair them: a Lua error raised after disableUpdates skips
    // the enableUpdates that should follow.
    lua.bindClassMemberFunction<UILayout>("disableUpdates", &UILayout::disableUpdates);
    lua.bindClassMemberFunction<UILayout>("enableUpdates", &UILayout::enableUpdates);
    lua.bindClassMemberFunction<UILayout>("setParent", &UILayout::setParent);
    lua.bindClassMemberFunction<UILayout>("getParentWidget", &UILayout::getParentWidget);
    lua.bindClassMemberFunction<UILayout>("isUpdateDisabled", &UILayout::isUpdateDisabled);
    lua.bindClassMemberFunction<UILayout>("isUpdating", &UILayout::isUpdating);
    lua.bindClassMemberFunction<UILayout>("isUIAnchorLayout", &UILayout::isUIAnchorLayout);
    lua.bindClassMemberFunction<UILayout>("isUIBoxLayout", &UILayout::isUIBoxLayout);
    lua.bindClassMemberFunction<UILayout>("isUIHorizontalLayout", &UILayout::isUIHorizontalLayout);
    lua.bindClassMemberFunction<UILayout>("isUIVerticalLayout", &UILayout::isUIVerticalLayout);
    lua.bindClassMemberFunction<UILayout>("isUIGridLayout", &UILayout::isUIGridLayout);

    lua.registerClass<UIBoxLayout, UILayout>();
    lua.bindClassMemberFunction<UIBoxLayout>("setSpacing", &UIBoxLayout::setSpacing);
    lua.bindClassMemberFunction<UIBoxLayout>("setFitChildren", &UIBoxLayout::setFitChildren);

    lua.registerClass<UIVerticalLayout, UIBoxLayout>();
    // Static, because there is no layout yet to call it on. The pointer make_shared returns is the
    // only owner: the constructor sees the parent, but no shared pointer to the layout exists
    // until it has finished. Making a widget hold the layout is a step of its own, such as
    // setLayout from registerWidgetClass.
    lua.bindClassStaticFunction<UIVerticalLayout>(
        "create", [](const UIWidgetPtr& parent) { return std::make_shared<UIVerticalLayout>(parent); });
    lua.bindClassMemberFunction<UIVerticalLayout>("setAlignBottom", &UIVerticalLayout::setAlignBottom);
    lua.bindClassMemberFunction<UIVerticalLayout>("isAlignBottom", &UIVerticalLayout::isAlignBottom);

    lua.registerClass<UIHorizontalLayout, UIBoxLayout>();
    lua.bindClassStaticFunction<UIHorizontalLayout>(
        "create", [](const UIWidgetPtr& parent) { return std::make_shared<UIHorizontalLayout>(parent); });
    lua.bindClassMemberFunction<UIHorizontalLayout>("setAlignRight", &UIHorizontalLayout::setAlignRight);

    lua.registerClass<UIGridLayout, UILayout>();
    lua.bindClassStaticFunction<UIGridLayout>(
        "create", [](const UIWidgetPtr& parent) { return std::make_shared<UIGridLayout>(parent); });
    lua.bindClassMemberFunction<UIGridLayout>("setCellSize", &UIGridLayout::setCellSize);
    lua.bindClassMemberFunction<UIGridLayout>("setCellWidth", &UIGridLayout::setCellWidth);
    lua.bindClassMemberFunction<UIGridLayout>("setCellHeight", &UIGridLayout::setCellHeight);
    lua.bindClassMemberFunction<UIGridLayout>("setCellSpacing", &UIGridLayout::setCellSpacing);
    lua.bindClassMemberFunction<UIGridLayout>("setFlow", &UIGridLayout::setFlow);
    lua.bindClassMemberFunction<UIGridLayout>("setNumColumns", &UIGridLayout::setNumColumns);
    lua.bindClassMemberFunction<UIGridLayout>("setNumLines", &UIGridLayout::setNumLines);
    lua.bindClassMemberFunction<UIGridLayout>("getNumColumns", &UIGridLayout::getNumColumns);
    lua.bindClassMemberFunction<UIGridLayout>("getNumLines", &UIGridLayout::getNumLines);
    lua.bindClassMemberFunction<UIGridLayout>("getCellSize", &UIGridLayout::getCellSize);
    lua.bindClassMemberFunction<UIGridLayout>("getCellSpacing", &UIGridLayout::getCellSpacing);
    // UILayout binds this name too. The member is virtual, so for a grid layout both entries reach
    // the same override.
    lua.bindClassMemberFunction<UIGridLayout>("isUIGridLayout", &UIGridLayout::isUIGridLayout);

    lua.registerClass<UIAnchorLayout, UILayout>();
    lua.bindClassStaticFunction<UIAnchorLayout>(
        "create", [](const UIWidgetPtr& parent) { return std::make_shared<UIAnchorLayout>(parent); });
    lua.bindClassMemberFunction<UIAnchorLayout>("removeAnchors", &UIAnchorLayout::removeAnchors);
    // UIWidget has entries named centerIn and fill as well; these are the layout's own members, so
    // changing one signature does not change the other.
    lua.bindClassMemberFunction<UIAnchorLayout>("centerIn", &UIAnchorLayout::centerIn);
    lua.bindClassMemberFunction<UIAnchorLayout>("fill", &UIAnchorLayout::fill);
}

} // namespace luaapi
