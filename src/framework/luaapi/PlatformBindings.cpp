/*
 * Gives scripts the global table g_platform for work that depends on the operating system:
 * processes, files, opening links and folders, and facts about the machine. The calls go to the
 * one g_platform object, and results are handed straight back to the script.
 */
#include "framework/luaapi/FrameworkLuaApiSegments.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/platform/Platform.h"

#include <string>

namespace luaapi {

void registerPlatform(LuaInterface& lua)
{
    lua.registerGlobalTable("g_platform");
    lua.bindSingletonFunction("g_platform", "spawnProcess", &Platform::spawnProcess, &g_platform);
    lua.bindSingletonFunction("g_platform", "getProcessId", &Platform::getProcessId, &g_platform);
    // Bound through a lambda that fixes the Lua signature to one string and returns the member's
    // answer. The string is a window class, not the number that getProcessId returns.
    lua.bindSingletonFunction("g_platform", "isProcessRunning",
                              [](const std::string& windowClass) { return g_platform.isProcessRunning(windowClass); });
    lua.bindSingletonFunction("g_platform", "copyFile", &Platform::copyFile, &g_platform);
    // g_resources has a fileExists too, but it runs on a different object, so the two answers need
    // not agree for the same path.
    lua.bindSingletonFunction("g_platform", "fileExists", &Platform::fileExists, &g_platform);
    lua.bindSingletonFunction("g_platform", "removeFile", &Platform::removeFile, &g_platform);
    // Takes the same kind of string as isProcessRunning, so a script can use one value to check
    // for a process and to end it.
    lua.bindSingletonFunction("g_platform", "killProcess",
                              [](const std::string& windowClass) { return g_platform.killProcess(windowClass); });
    lua.bindSingletonFunction("g_platform", "getTempPath", &Platform::getTempPath, &g_platform);
    lua.bindSingletonFunction("g_platform", "openUrl", &Platform::openUrl, &g_platform);
    lua.bindSingletonFunction("g_platform", "openDir", &Platform::openDir, &g_platform);
    lua.bindSingletonFunction("g_platform", "getCPUName", &Platform::getCPUName, &g_platform);
    lua.bindSingletonFunction("g_platform", "getTotalSystemMemory", &Platform::getTotalSystemMemory, &g_platform);
    lua.bindSingletonFunction("g_platform", "getOSName", &Platform::getOSName, &g_platform);
    lua.bindSingletonFunction("g_platform", "getFileModificationTime", &Platform::getFileModificationTime, &g_platform);
    lua.bindSingletonFunction("g_platform", "renameFile", &Platform::renameFile, &g_platform);
    lua.bindSingletonFunction("g_platform", "getMachineId", &Platform::getMachineId, &g_platform);
    lua.bindSingletonFunction("g_platform", "setMachineId", &Platform::setMachineId, &g_platform);
}

} // namespace luaapi
