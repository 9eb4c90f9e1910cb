/*
 * Gives scripts two views of the configuration code: the table g_configs, whose functions work on
 * the single ConfigManager, and the class Config, whose methods work on individual objects. The
 * two halves are separate segments, and registerFrameworkLuaApi runs the table well before the
 * class, with other segments in between.
 */
#include "framework/luaapi/FrameworkLuaApiSegments.h"

#include "framework/config/Config.h"
#include "framework/config/ConfigManager.h"
#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"

namespace luaapi {

void registerConfigs(LuaInterface& lua)
{
    lua.registerGlobalTable("g_configs");
    // Later script calls go through the address given here, so g_configs has to stay alive for as
    // long as scripts can run.
    lua.bindSingletonFunction("g_configs", "getSettings", &ConfigManager::getSettings, &g_configs);
    lua.bindSingletonFunction("g_configs", "get", &ConfigManager::get, &g_configs);
    lua.bindSingletonFunction("g_configs", "loadSettings", &ConfigManager::loadSettings, &g_configs);
    lua.bindSingletonFunction("g_configs", "load", &ConfigManager::load, &g_configs);
    lua.bindSingletonFunction("g_configs", "unload", &ConfigManager::unload, &g_configs);
    lua.bindSingletonFunction("g_configs", "create", &ConfigManager::create, &g_configs);
    lua.bindSingletonFunction("g_configs", "isValid", &ConfigManager::isValid, &g_configs);
}

void registerConfigClass(LuaInterface& lua)
{
    // The class is registered before its methods are bound to it. Unlike the manager's functions,
    // these carry no object address: the Config to work on comes with each script call.
    lua.registerClass<Config>();
    lua.bindClassMemberFunction<Config>("save", &Config::save);
    lua.bindClassMemberFunction<Config>("setValue", &Config::setValue);
    lua.bindClassMemberFunction<Config>("setList", &Config::setList);
    lua.bindClassMemberFunction<Config>("getValue", &Config::getValue);
    lua.bindClassMemberFunction<Config>("getList", &Config::getList);
    lua.bindClassMemberFunction<Config>("exists", &Config::exists);
    lua.bindClassMemberFunction<Config>("remove", &Config::remove);
    lua.bindClassMemberFunction<Config>("setNode", &Config::setNode);
    lua.bindClassMemberFunction<Config>("getNode", &Config::getNode);
    lua.bindClassMemberFunction<Config>("mergeNode", &Config::mergeNode);
    lua.bindClassMemberFunction<Config>("getFileName", &Config::getFileName);
}

} // namespace luaapi
