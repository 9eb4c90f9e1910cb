/*
 * Gives scripts the module system at two levels: the global table g_modules works on the
 * collection of modules, and the class Module works on a single one. A script obtains a Module
 * from g_modules, for example with getModule, and then calls the methods on that object. Both
 * parts bind the C++ members directly, so a change to a member's parameters or result changes what
 * scripts have to pass or receive.
 */
#include "framework/luaapi/FrameworkLuaApiSegments.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/modules/Module.h"
#include "framework/modules/ModuleManager.h"

namespace luaapi {

void registerModules(LuaInterface& lua)
{
    lua.registerGlobalTable("g_modules");
    lua.bindSingletonFunction("g_modules", "discoverModules", &ModuleManager::discoverModules, &g_modules);
    lua.bindSingletonFunction("g_modules", "autoLoadModules", &ModuleManager::autoLoadModules, &g_modules);
    lua.bindSingletonFunction("g_modules", "discoverModule", &ModuleManager::discoverModule, &g_modules);
    lua.bindSingletonFunction("g_modules", "ensureModuleLoaded", &ModuleManager::ensureModuleLoaded, &g_modules);
    lua.bindSingletonFunction("g_modules", "unloadModules", &ModuleManager::unloadModules, &g_modules);
    lua.bindSingletonFunction("g_modules", "reloadModules", &ModuleManager::reloadModules, &g_modules);
    lua.bindSingletonFunction("g_modules", "getModule", &ModuleManager::getModule, &g_modules);
    lua.bindSingletonFunction("g_modules", "getModules", &ModuleManager::getModules, &g_modules);
}

// No create is bound, so a script cannot make a Module through this class; it has to ask g_modules
// for one.
void registerModuleClass(LuaInterface& lua)
{
    lua.registerClass<Module>();
    lua.bindClassMemberFunction<Module>("load", &Module::load);
    lua.bindClassMemberFunction<Module>("unload", &Module::unload);
    lua.bindClassMemberFunction<Module>("reload", &Module::reload);
    lua.bindClassMemberFunction<Module>("canReload", &Module::canReload);
    lua.bindClassMemberFunction<Module>("canUnload", &Module::canUnload);
    lua.bindClassMemberFunction<Module>("isLoaded", &Module::isLoaded);
    // The Lua name repeats the C++ spelling letter for letter. Scripts look the method up by this
    // string, so changing it breaks their calls.
    lua.bindClassMemberFunction<Module>("isReloadble", &Module::isReloadble);
    lua.bindClassMemberFunction<Module>("isSandboxed", &Module::isSandboxed);
    lua.bindClassMemberFunction<Module>("getName", &Module::getName);
    lua.bindClassMemberFunction<Module>("getSandbox", &Module::getSandbox);
    lua.bindClassMemberFunction<Module>("getLoadTime", &Module::getLoadTime);
    lua.bindClassMemberFunction<Module>("isAutoLoad", &Module::isAutoLoad);
    lua.bindClassMemberFunction<Module>("getAutoLoadPriority", &Module::getAutoLoadPriority);
}

} // namespace luaapi
