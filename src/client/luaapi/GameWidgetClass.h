#pragma once

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/ui/UIWidget.h"

#include <memory>

namespace luaapi {

/// A game widget's class with the base `UIWidget` and its `create`, which makes a widget with no
/// parent (the UI manager calls it for a style naming the class).
template <typename W> void registerGameWidgetClass(LuaInterface& lua)
{
    lua.registerClass<W, UIWidget>();
    lua.bindClassStaticFunction<W>("create", [] { return std::make_shared<W>(); });
}

} // namespace luaapi
