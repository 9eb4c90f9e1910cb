/*
 * Exposes the rendering side to scripts as the global tables g_graphics, g_batcher, g_fonts and
 * g_textures, and registers the shader program classes. The four tables follow one pattern: the
 * table is registered first, then member functions are bound into it together with the address of
 * the global object they run on. A script call therefore acts on the same instance that C++ code
 * uses, and no state is kept here.
 */
#include "framework/luaapi/FrameworkLuaApiSegments.h"

#include "framework/graphics/Batcher.h"
#include "framework/graphics/FontManager.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "framework/graphics/TextureManager.h"
#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"

namespace luaapi {

// Apart from screenshot, scripts get getters here: the viewport size, the driver strings and the
// drawing counters. Nothing in this table sets a drawing option.
void registerGraphics(LuaInterface& lua)
{
    lua.registerGlobalTable("g_graphics");
    lua.bindSingletonFunction("g_graphics", "getViewportSize", &Graphics::getViewportSize, &g_graphics);
    lua.bindSingletonFunction("g_graphics", "getVendor", &Graphics::getVendor, &g_graphics);
    lua.bindSingletonFunction("g_graphics", "getRenderer", &Graphics::getRenderer, &g_graphics);
    lua.bindSingletonFunction("g_graphics", "getVersion", &Graphics::getVersion, &g_graphics);
    lua.bindSingletonFunction("g_graphics", "screenshot", &Graphics::screenshot, &g_graphics);
    lua.bindSingletonFunction("g_graphics", "getDrawCalls", &Graphics::getDrawCalls, &g_graphics);
    lua.bindSingletonFunction("g_graphics", "getAverageDrawCalls", &Graphics::getAverageDrawCalls, &g_graphics);
    lua.bindSingletonFunction("g_graphics", "getTextureBinds", &Graphics::getTextureBinds, &g_graphics);
    lua.bindSingletonFunction("g_graphics", "getVboUploads", &Graphics::getVboUploads, &g_graphics);
    lua.bindSingletonFunction("g_graphics", "getBatches", &Graphics::getBatches, &g_graphics);
    lua.bindSingletonFunction("g_graphics", "getQuads", &Graphics::getQuads, &g_graphics);
}

// Both settings come as a setter with its matching getter, so a script can save the current value,
// change it and put it back afterwards.
void registerBatcher(LuaInterface& lua)
{
    lua.registerGlobalTable("g_batcher");
    lua.bindSingletonFunction("g_batcher", "setEnabled", &Batcher::setEnabled, &g_batcher);
    lua.bindSingletonFunction("g_batcher", "isEnabled", &Batcher::isEnabled, &g_batcher);
    lua.bindSingletonFunction("g_batcher", "setTextureSlots", &Batcher::setTextureSlots, &g_batcher);
    lua.bindSingletonFunction("g_batcher", "getTextureSlots", &Batcher::getTextureSlots, &g_batcher);
}

void registerFonts(LuaInterface& lua)
{
    lua.registerGlobalTable("g_fonts");
    lua.bindSingletonFunction("g_fonts", "clearFonts", &FontManager::clearFonts, &g_fonts);
    lua.bindSingletonFunction("g_fonts", "importFont", &FontManager::importFont, &g_fonts);
    lua.bindSingletonFunction("g_fonts", "fontExists", &FontManager::fontExists, &g_fonts);
    lua.bindSingletonFunction("g_fonts", "setDefaultFont", &FontManager::setDefaultFont, &g_fonts);
}

void registerTextures(LuaInterface& lua)
{
    lua.registerGlobalTable("g_textures");
    lua.bindSingletonFunction("g_textures", "preload", &TextureManager::preload, &g_textures);
    lua.bindSingletonFunction("g_textures", "clearCache", &TextureManager::clearCache, &g_textures);
    lua.bindSingletonFunction("g_textures", "liveReload", &TextureManager::liveReload, &g_textures);
}

void registerShaderClasses(LuaInterface& lua)
{
    // No methods are bound on this class; registering it gives ShaderProgram a Lua class of its
    // own.
    lua.registerClass<ShaderProgram>();
    // Registered on LuaObject, not on ShaderProgram: a method lookup that misses here falls through to
    // LuaObject.
    lua.registerClass<PainterShaderProgram>();
    // Bound on PainterShaderProgram because the pointer is to a member of that class; a plain
    // ShaderProgram does not offer this method to scripts.
    lua.bindClassMemberFunction<PainterShaderProgram>("addMultiTexture", &PainterShaderProgram::addMultiTexture);
}

} // namespace luaapi
