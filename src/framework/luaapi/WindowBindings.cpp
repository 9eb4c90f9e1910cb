/*
 * Gives Lua scripts two global tables, g_window for the platform window and g_mouse for the mouse.
 * Each function registers its table and then binds members of one C++ object to it, so scripts
 * pass no object of their own. Neither function uses what the other registers, so they can run in
 * either order. The entries hold the addresses of the two objects, which therefore have to outlive
 * the scripts that use the tables.
 */
#include "framework/luaapi/FrameworkLuaApiSegments.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/window/Mouse.h"
#include "framework/window/PlatformWindow.h"

namespace luaapi {

// The members are named through PlatformWindow. Where one is virtual, the call reaches the
// override of the window's actual class, so the list needs no platform-specific entries.
void registerWindow(LuaInterface& lua)
{
    // The window global is read once: every function below answers for that same window.
    PlatformWindow* window = &g_window;
    lua.registerGlobalTable("g_window");
    lua.bindSingletonFunction("g_window", "move", &PlatformWindow::move, window);
    lua.bindSingletonFunction("g_window", "resize", &PlatformWindow::resize, window);
    lua.bindSingletonFunction("g_window", "show", &PlatformWindow::show, window);
    lua.bindSingletonFunction("g_window", "hide", &PlatformWindow::hide, window);
    lua.bindSingletonFunction("g_window", "poll", &PlatformWindow::poll, window);
    lua.bindSingletonFunction("g_window", "maximize", &PlatformWindow::maximize, window);
    lua.bindSingletonFunction("g_window", "restoreMouseCursor", &PlatformWindow::restoreMouseCursor, window);
    lua.bindSingletonFunction("g_window", "showMouse", &PlatformWindow::showMouse, window);
    lua.bindSingletonFunction("g_window", "hideMouse", &PlatformWindow::hideMouse, window);
    // setTitle, setMouseCursor, setMinimumSize, setVerticalSync and setIcon have no reader in this
    // table, so a script that needs the current value again has to keep its own copy.
    // setFullscreen is answered by isFullscreen, and setClipboardText by getClipboardText.
    lua.bindSingletonFunction("g_window", "setTitle", &PlatformWindow::setTitle, window);
    lua.bindSingletonFunction("g_window", "setMouseCursor", &PlatformWindow::setMouseCursor, window);
    lua.bindSingletonFunction("g_window", "setMinimumSize", &PlatformWindow::setMinimumSize, window);
    lua.bindSingletonFunction("g_window", "setFullscreen", &PlatformWindow::setFullscreen, window);
    lua.bindSingletonFunction("g_window", "setVerticalSync", &PlatformWindow::setVerticalSync, window);
    lua.bindSingletonFunction("g_window", "setIcon", &PlatformWindow::setIcon, window);
    lua.bindSingletonFunction("g_window", "setClipboardText", &PlatformWindow::setClipboardText, window);
    lua.bindSingletonFunction("g_window", "getDisplaySize", &PlatformWindow::getDisplaySize, window);
    lua.bindSingletonFunction("g_window", "getClipboardText", &PlatformWindow::getClipboardText, window);
    lua.bindSingletonFunction("g_window", "getPlatformType", &PlatformWindow::getPlatformType, window);
    lua.bindSingletonFunction("g_window", "getDisplayWidth", &PlatformWindow::getDisplayWidth, window);
    lua.bindSingletonFunction("g_window", "getDisplayHeight", &PlatformWindow::getDisplayHeight, window);
    lua.bindSingletonFunction("g_window", "getUnmaximizedSize", &PlatformWindow::getUnmaximizedSize, window);
    lua.bindSingletonFunction("g_window", "getSize", &PlatformWindow::getSize, window);
    lua.bindSingletonFunction("g_window", "getWidth", &PlatformWindow::getWidth, window);
    lua.bindSingletonFunction("g_window", "getHeight", &PlatformWindow::getHeight, window);
    lua.bindSingletonFunction("g_window", "getUnmaximizedPos", &PlatformWindow::getUnmaximizedPos, window);
    lua.bindSingletonFunction("g_window", "getPosition", &PlatformWindow::getPosition, window);
    lua.bindSingletonFunction("g_window", "getX", &PlatformWindow::getX, window);
    lua.bindSingletonFunction("g_window", "getY", &PlatformWindow::getY, window);
    lua.bindSingletonFunction("g_window", "getMousePosition", &PlatformWindow::getMousePosition, window);
    lua.bindSingletonFunction("g_window", "getKeyboardModifiers", &PlatformWindow::getKeyboardModifiers, window);
    // Separate from getScale in g_ui, which runs a UIManager member; a script should not take one
    // number for the other.
    lua.bindSingletonFunction("g_window", "getScaling", &PlatformWindow::getScaling, window);
    lua.bindSingletonFunction("g_window", "vibrate", &PlatformWindow::vibrate, window);
    lua.bindSingletonFunction("g_window", "getSafeInsets", &PlatformWindow::getSafeInsets, window);
    lua.bindSingletonFunction("g_window", "isTouchFirst", &PlatformWindow::isTouchFirst, window);
    lua.bindSingletonFunction("g_window", "isKeyPressed", &PlatformWindow::isKeyPressed, window);
    lua.bindSingletonFunction("g_window", "isMouseButtonPressed", &PlatformWindow::isMouseButtonPressed, window);
    lua.bindSingletonFunction("g_window", "isVisible", &PlatformWindow::isVisible, window);
    lua.bindSingletonFunction("g_window", "isFullscreen", &PlatformWindow::isFullscreen, window);
    lua.bindSingletonFunction("g_window", "isMaximized", &PlatformWindow::isMaximized, window);
    lua.bindSingletonFunction("g_window", "hasFocus", &PlatformWindow::hasFocus, window);
    lua.bindSingletonFunction("g_window", "flash", &PlatformWindow::flash, window);
}

// Passes &g_mouse on each line where registerWindow keeps a local pointer; all six entries still
// reach the same object.
void registerMouse(LuaInterface& lua)
{
    lua.registerGlobalTable("g_mouse");
    lua.bindSingletonFunction("g_mouse", "loadCursors", &Mouse::loadCursors, &g_mouse);
    lua.bindSingletonFunction("g_mouse", "addCursor", &Mouse::addCursor, &g_mouse);
    // Pushing and popping are two plain calls, so a script that pushes a cursor has to pop it on
    // each way out, errors included; nothing here does so when its function ends.
    lua.bindSingletonFunction("g_mouse", "pushCursor", &Mouse::pushCursor, &g_mouse);
    lua.bindSingletonFunction("g_mouse", "popCursor", &Mouse::popCursor, &g_mouse);
    lua.bindSingletonFunction("g_mouse", "isCursorChanged", &Mouse::isCursorChanged, &g_mouse);
    // g_window has isMouseButtonPressed as well; that one asks PlatformWindow, this one Mouse.
    lua.bindSingletonFunction("g_mouse", "isPressed", &Mouse::isPressed, &g_mouse);
}

} // namespace luaapi
