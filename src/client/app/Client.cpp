/*
 * Connects the game's singletons at start-up and takes them apart at shut-down. init registers the
 * script functions first, then hands the world and drawing code pointers to three adapter objects
 * that live here; terminate withdraws those pointers before it clears the minimap, things and
 * sprites. Data files are loaded by a separate call, whose outcome checkDataFiles examines.
 */
#include "client/app/Client.h"

#include "client/app/FontTextMetrics.h"
#include "client/app/GraphicsTextureSource.h"
#include "client/app/GraphicsWorldPainter.h"

#include "client/draw/OutfitComposites.h"
#include "client/draw/ThingTypeDrawing.h"
#include "client/game/Game.h"
#include "client/luaapi/ClientLuaApi.h"
#include "client/map/Minimap.h"
#include "client/views/ShaderManager.h"
#include "client/world/Map.h"
#include "client/world/SpriteManager.h"
#include "client/world/ThingTypeManager.h"

#include "framework/core/Logger.h"
#include "framework/graphics/Graphics.h"
#include "framework/resources/ResourceManager.h"

namespace {
// Static storage, because init gives out the addresses of these three objects and they stay
// registered until terminate replaces them with null.
const FontTextMetrics s_fontTextMetrics;
GraphicsTextureSource s_textureSource;
GraphicsWorldPainter s_worldPainter;
} // namespace

void Client::init(std::vector<std::string>& /*args*/)
{
    registerLuaFunctions();
    g_map.init();
    g_map.setMinimap(&g_minimap);
    world::setTextMetrics(&s_fontTextMetrics);
    world::setTextureSource(&s_textureSource);
    world::setPainter(&s_worldPainter);
    thingdraw::setLightSink(&s_worldPainter);
    // The game's programs need the graphics device, which a start-up without a window lacks.
    if (g_graphics.isInitialized())
        g_shaders.init();
    g_game.init();
    g_things.init();
}

void Client::registerLuaFunctions()
{
    registerClientLuaApi();
}

void Client::terminate()
{
    g_game.terminate();
    g_map.terminate();
    g_map.setMinimap(nullptr);
    world::setTextMetrics(nullptr);
    world::setTextureSource(nullptr);
    world::setPainter(nullptr);
    thingdraw::setLightSink(nullptr);
    g_minimap.clean();
    g_things.terminate();
    g_sprites.unload();
    g_outfitComposites.clear();
    // Runs even when init skipped the shaders for want of a graphics device.
    g_shaders.terminate();
}

void Client::loadDataFiles()
{
    // The outcome of the load is not examined here, and the digest below is stored either way.
    g_things.loadDat("/Velmora");
    g_game.setDatHash(g_resources.getFileHash("Velmora.dat"));
    g_sprites.loadSpr("/Velmora");
    g_game.setSprHash(g_resources.getFileHash("Velmora.spr"));
    g_game.setBinHash(g_resources.getFileHash("Velmora.bin"));
    g_game.setModHash(g_resources.getFileHash("Velmora.mod"));
}

void Client::checkDataFiles()
{
    // Sprites are tested first, so when both files failed the message names Velmora.spr.
    if (!g_sprites.isLoaded())
        g_logger.fatal("Failed to load Velmora.spr.");
    if (!g_things.isDatLoaded())
        g_logger.fatal("Failed to load Velmora.dat.");
}
