#include "framework/luaapi/FrameworkLuaApiSegments.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/ui/UIAnchorLayout.h"
#include "framework/ui/UILayout.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIWidget.h"

#include <memory>

namespace luaapi {

void registerUIManager(LuaInterface& lua)
{
    lua.registerGlobalTable("g_ui");
    lua.bindSingletonFunction("g_ui", "getRootWidget", &UIManager::getRootWidget, &g_ui);
    lua.bindSingletonFunction("g_ui", "getDraggingWidget", &UIManager::getDraggingWidget, &g_ui);
    lua.bindSingletonFunction("g_ui", "getPressedWidget", &UIManager::getPressedWidget, &g_ui);
    lua.bindSingletonFunction("g_ui", "isMouseGrabbed", &UIManager::isMouseGrabbed, &g_ui);
    lua.bindSingletonFunction("g_ui", "isKeyboardGrabbed", &UIManager::isKeyboardGrabbed, &g_ui);
    lua.bindSingletonFunction("g_ui", "setDebugWidgetReferences", &UIManager::setDebugWidgetReferences, &g_ui);
    lua.bindSingletonFunction("g_ui", "scale", &UIManager::scale, &g_ui);
    lua.bindSingletonFunction("g_ui", "getScale", &UIManager::getScale, &g_ui);
    lua.bindSingletonFunction("g_ui", "getMousePosition", &UIManager::getMousePosition, &g_ui);
    lua.bindSingletonFunction("g_ui", "getSize", &UIManager::getSize, &g_ui);
}

void registerLayoutClasses(LuaInterface& lua)
{
    // The type tests, addWidget, removeWidget and applyStyle dispatch to the object's own class.
    lua.registerClass<UILayout>();
    lua.bindClassMemberFunction<UILayout>("update", &UILayout::update);
    lua.bindClassMemberFunction<UILayout>("updateLater", &UILayout::updateLater);
    lua.bindClassMemberFunction<UILayout>("applyStyle", &UILayout::applyStyle);
    lua.bindClassMemberFunction<UILayout>("addWidget", &UILayout::addWidget);
    lua.bindClassMemberFunction<UILayout>("removeWidget", &UILayout::removeWidget);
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

    // The box and grid layouts register between these two as they arrive.
    lua.registerClass<UIAnchorLayout, UILayout>();
    lua.bindClassStaticFunction<UIAnchorLayout>(
        "create", [](const UIWidgetPtr& parent) { return std::make_shared<UIAnchorLayout>(parent); });
    lua.bindClassMemberFunction<UIAnchorLayout>("removeAnchors", &UIAnchorLayout::removeAnchors);
    lua.bindClassMemberFunction<UIAnchorLayout>("centerIn", &UIAnchorLayout::centerIn);
    lua.bindClassMemberFunction<UIAnchorLayout>("fill", &UIAnchorLayout::fill);
}

} // namespace luaapi
