#pragma once

// The segments of the framework's registration, each in a file of its own, named after what it
// binds. `registerFrameworkLuaApi` calls them in the registration order; a segment binds its tables
// and classes in that order too.

class LuaInterface;

namespace luaapi {

void registerGlobalFunctions(LuaInterface& lua);      // torect ... regexMatch
void registerPlatform(LuaInterface& lua);             // g_platform
void registerApplication(LuaInterface& lua);          // g_app, first group
void registerCrypt(LuaInterface& lua);                // g_crypt
void registerClock(LuaInterface& lua);                // g_clock
void registerConfigs(LuaInterface& lua);              // g_configs
void registerLogger(LuaInterface& lua);               // g_logger
void registerModules(LuaInterface& lua);              // g_modules
void registerDispatcher(LuaInterface& lua);           // g_dispatcher
void registerResources(LuaInterface& lua);            // g_resources
void registerConfigClass(LuaInterface& lua);          // Config
void registerModuleClass(LuaInterface& lua);          // Module
void registerEventClasses(LuaInterface& lua);         // Event, ScheduledEvent
void registerSound(LuaInterface& lua);                // g_sounds, SoundSource ... SoundChannel
void registerTextMarkup(LuaInterface& lua);           // stripTextMarkup
void registerGraphicalApplication(LuaInterface& lua); // g_app, second group
void registerWindow(LuaInterface& lua);               // g_window
void registerMouse(LuaInterface& lua);                // g_mouse
void registerGraphics(LuaInterface& lua);             // g_graphics
void registerBatcher(LuaInterface& lua);              // g_batcher
void registerTextures(LuaInterface& lua);             // g_textures
void registerUIManager(LuaInterface& lua);            // g_ui
void registerFonts(LuaInterface& lua);                // g_fonts
void registerWidgetClass(LuaInterface& lua);          // UIWidget
void registerLayoutClasses(LuaInterface& lua);        // UILayout ... UIGridLayout, UIAnchorLayout
void registerTextEditClass(LuaInterface& lua);        // UITextEdit
void registerShaderClasses(LuaInterface& lua);        // ShaderProgram, PainterShaderProgram
void registerNetwork(LuaInterface& lua);              // Connection, Protocol, InputMessage, OutputMessage
void registerHttp(LuaInterface& lua);                 // g_http

} // namespace luaapi
