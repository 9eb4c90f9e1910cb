/*
 * Registers the minimap widget and the layout class that goes with it, each in a function of its
 * own. The widget takes the usual route through `registerGameWidgetClass` and then gains its zoom,
 * floor, camera and coordinate methods, while the layout is registered directly because it is no
 * widget.
 */
#include "client/luaapi/ClientLuaApiSegments.h"

#include "client/luaapi/GameLuaValues.h"
#include "client/luaapi/GameWidgetClass.h"
#include "client/views/UIMapAnchorLayout.h"
#include "client/views/UIMinimap.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"

namespace luaapi {

// Covers the widget on screen; the map data behind it is published separately as `g_minimap`.
void registerMinimapWidget(LuaInterface& lua)
{
    registerGameWidgetClass<UIMinimap>(lua);
    lua.bindClassMemberFunction<UIMinimap>("zoomIn", &UIMinimap::zoomIn);
    lua.bindClassMemberFunction<UIMinimap>("zoomOut", &UIMinimap::zoomOut);
    lua.bindClassMemberFunction<UIMinimap>("setZoom", &UIMinimap::setZoom);
    // Scripts find this by the exact string given here, so the spelling is part of the interface.
    lua.bindClassMemberFunction<UIMinimap>("setMixZoom", &UIMinimap::setMixZoom);
    lua.bindClassMemberFunction<UIMinimap>("setMaxZoom", &UIMinimap::setMaxZoom);
    // Missing keys in the position table count as 0, the floor included.
    lua.bindClassMemberFunction<UIMinimap>("setCameraPosition", &UIMinimap::setCameraPosition);
    lua.bindClassMemberFunction<UIMinimap>("floorUp", &UIMinimap::floorUp);
    lua.bindClassMemberFunction<UIMinimap>("floorDown", &UIMinimap::floorDown);
    lua.bindClassMemberFunction<UIMinimap>("getTilePoint", &UIMinimap::getTilePoint);
    lua.bindClassMemberFunction<UIMinimap>("getTilePosition", &UIMinimap::getTilePosition);
    lua.bindClassMemberFunction<UIMinimap>("getTileRect", &UIMinimap::getTileRect);
    lua.bindClassMemberFunction<UIMinimap>("getCameraPosition", &UIMinimap::getCameraPosition);
    lua.bindClassMemberFunction<UIMinimap>("getMinZoom", &UIMinimap::getMinZoom);
    lua.bindClassMemberFunction<UIMinimap>("getMaxZoom", &UIMinimap::getMaxZoom);
    lua.bindClassMemberFunction<UIMinimap>("getZoom", &UIMinimap::getZoom);
    lua.bindClassMemberFunction<UIMinimap>("getScale", &UIMinimap::getScale);
    lua.bindClassMemberFunction<UIMinimap>("anchorPosition", &UIMinimap::anchorPosition);
    lua.bindClassMemberFunction<UIMinimap>("fillPosition", &UIMinimap::fillPosition);
    lua.bindClassMemberFunction<UIMinimap>("centerInPosition", &UIMinimap::centerInPosition);
}

// `registerGameWidgetClass` would not fit here, as it fixes the base to `UIWidget` and binds a
// `create` of its own.
void registerMapAnchorLayout(LuaInterface& lua)
{
    // No names of its own; its class function `create` is the anchor layout's.
    lua.registerClass<UIMapAnchorLayout, UIAnchorLayout>();
}

} // namespace luaapi
