/*
 * Publishes the shader manager as the global table `g_shaders`. Every entry is a method of the one
 * `g_shaders` object, bound directly with no wrapper, so its parameters are the ones a script
 * passes.
 */
#include "client/luaapi/ClientLuaApiSegments.h"

#include "client/views/ShaderManager.h"

#include "framework/graphics/PainterShaderProgram.h"
#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"

namespace luaapi {

// Creates the table before filling it. The C++ object and the Lua table share a name, but the
// string is what scripts see.
void registerShaders(LuaInterface& lua)
{
    lua.registerGlobalTable("g_shaders");
    lua.bindSingletonFunction("g_shaders", "createShader", &ShaderManager::createShader, &g_shaders);
    lua.bindSingletonFunction("g_shaders", "createFragmentShader", &ShaderManager::createFragmentShader, &g_shaders);
    // Has its own name beside `createFragmentShader`, so a script states which kind of argument it
    // is passing.
    lua.bindSingletonFunction("g_shaders", "createFragmentShaderFromCode", &ShaderManager::createFragmentShaderFromCode,
                              &g_shaders);
    lua.bindSingletonFunction("g_shaders", "createItemShader", &ShaderManager::createItemShader, &g_shaders);
    lua.bindSingletonFunction("g_shaders", "createMapShader", &ShaderManager::createMapShader, &g_shaders);
    lua.bindSingletonFunction("g_shaders", "getDefaultItemShader", &ShaderManager::getDefaultItemShader, &g_shaders);
    lua.bindSingletonFunction("g_shaders", "getDefaultMapShader", &ShaderManager::getDefaultMapShader, &g_shaders);
    lua.bindSingletonFunction("g_shaders", "getShader", &ShaderManager::getShader, &g_shaders);
}

} // namespace luaapi
