/*
 * Fills the script table g_app in two passes, each pairing a script name with a native callable.
 * The first pass creates the table and binds the general application functions, the second adds
 * the frame rate, caching, input and screenshot entries to the same table. Member functions are
 * bound together with the address of the global g_app object, so a script passes no object of its
 * own; static functions and lambdas are bound without one.
 */
#include "framework/luaapi/FrameworkLuaApiSegments.h"

#include "framework/app/BuildInfo.h"
#include "framework/app/GraphicalApplication.h"
#include "framework/graphics/Graphics.h"
#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"

#include <string>

namespace luaapi {

void registerApplication(LuaInterface& lua)
{
    // The pointer has the base type Application, the class named by the member pointers in this
    // group; it still addresses the one g_app object that the second group uses.
    Application* app = &g_app;
    lua.registerGlobalTable("g_app");
    lua.bindSingletonFunction("g_app", "setName", &Application::setName, app);
    lua.bindSingletonFunction("g_app", "setCompactName", &Application::setCompactName, app);
    lua.bindSingletonFunction("g_app", "setVersion", &Application::setVersion, app);
    lua.bindSingletonFunction("g_app", "isRunning", &Application::isRunning, app);
    lua.bindSingletonFunction("g_app", "isStopping", &Application::isStopping, app);
    lua.bindSingletonFunction("g_app", "getName", &Application::getName, app);
    lua.bindSingletonFunction("g_app", "getCompactName", &Application::getCompactName, app);
    lua.bindSingletonFunction("g_app", "getVersion", &Application::getVersion, app);
    // No object follows the BuildInfo functions because they are called without an instance. The
    // string is the name scripts see and may differ from the native one: isx64 further down calls
    // BuildInfo::is64Bit, so renaming the native function leaves scripts unaffected.
    lua.bindSingletonFunction("g_app", "getBuildCompiler", &BuildInfo::compiler);
    lua.bindSingletonFunction("g_app", "getBuildDate", &BuildInfo::date);
    lua.bindSingletonFunction("g_app", "getBuildType", &BuildInfo::type);
    lua.bindSingletonFunction("g_app", "getBuildArch", &BuildInfo::arch);
    lua.bindSingletonFunction("g_app", "getOs", &BuildInfo::os);
    lua.bindSingletonFunction("g_app", "getStartupOptions", &Application::getStartupOptions, app);
    lua.bindSingletonFunction("g_app", "exit", &Application::exit, app);
    lua.bindSingletonFunction("g_app", "getRelaunchTarget", &Application::getRelaunchTarget, app);
    lua.bindSingletonFunction("g_app", "setRelaunchOnExit", &Application::setRelaunchOnExit, app);
    lua.bindSingletonFunction("g_app", "getStartupArgs", &Application::getStartupArgs, app);
    lua.bindSingletonFunction("g_app", "setRelaunchArgs", &Application::setRelaunchArgs, app);
    // A lambda with a constant result: scripts read false whatever state the application is in.
    lua.bindSingletonFunction("g_app", "isDeveloperMode", [] { return false; });
    lua.bindSingletonFunction("g_app", "usesDevRecordingKey", [] { return false; });
    lua.bindSingletonFunction("g_app", "getOsType", &BuildInfo::osType);
    lua.bindSingletonFunction("g_app", "isx64", &BuildInfo::is64Bit);
    lua.bindSingletonFunction("g_app", "setDiscordPresence", &Application::setDiscordPresence, app);
    lua.bindSingletonFunction("g_app", "clearDiscordPresence", &Application::clearDiscordPresence, app);
    lua.bindSingletonFunction("g_app", "isMobile", &Application::isMobile, app);
    lua.bindSingletonFunction("g_app", "isDesktop", &Application::isDesktop, app);
    lua.bindSingletonFunction("g_app", "isReplayPage", [] { return false; });
    // The empty body makes this call a no-op, in keeping with isReplayPage, which answers false.
    lua.bindSingletonFunction("g_app", "showReplayPage", [] {});
}

// Must run after registerApplication, since it binds into g_app without creating the table.
void registerGraphicalApplication(LuaInterface& lua)
{
    using App = GraphicalApplication;
    lua.bindSingletonFunction("g_app", "setForegroundPaneMaxFps", &App::setForegroundPaneMaxFps, &g_app);
    lua.bindSingletonFunction("g_app", "setBackgroundPaneMaxFps", &App::setBackgroundPaneMaxFps, &g_app);
    lua.bindSingletonFunction("g_app", "setForegroundCachingEnabled", &App::setForegroundCachingEnabled, &g_app);
    lua.bindSingletonFunction("g_app", "isOnInputEvent", &App::isOnInputEvent, &g_app);
    lua.bindSingletonFunction("g_app", "getForegroundPaneFps", &App::getForegroundPaneFps, &g_app);
    lua.bindSingletonFunction("g_app", "getBackgroundPaneFps", &App::getBackgroundPaneFps, &g_app);
    lua.bindSingletonFunction("g_app", "getForegroundPaneMaxFps", &App::getForegroundPaneMaxFps, &g_app);
    lua.bindSingletonFunction("g_app", "getBackgroundPaneMaxFps", &App::getBackgroundPaneMaxFps, &g_app);
    lua.bindSingletonFunction("g_app", "getBackgroundPaneFrameDelay", &App::getBackgroundPaneFrameDelay, &g_app);
    // An empty name selects the default: "" saves as "screenshot.png", while "a.png" is passed on
    // as it is. Both branches of the conditional yield a temporary std::string, which lives until
    // the screenshot call returns.
    lua.bindSingletonFunction("g_app", "doScreenshot", [](const std::string& fileName) {
        g_graphics.screenshot(fileName.empty() ? "screenshot.png" : fileName);
    });
}

} // namespace luaapi
