/*
 * Publishes the map to scripts as the global table `g_map`. Most entries are methods of the one
 * `Map` object, but path finding and map files are handled by other classes and put under the same
 * table, so scripts see a single interface. Arguments and results pass through the conversions
 * declared in GameLuaValues.h, where positions travel as tables and path steps as arrays.
 */
#include "client/luaapi/ClientLuaApiSegments.h"

#include "client/game/Game.h"
#include "client/luaapi/GameLuaValues.h"
#include "client/map/ClientMapFile.h"
#include "client/map/PathFinder.h"
#include "client/world/Creature.h"
#include "client/world/Item.h"
#include "client/world/Map.h"
#include "client/world/Tile.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"

using luabinder::objectsRequired;

namespace luaapi {

// The table is created first, since the functions that follow are stored in it by its name.
void registerMap(LuaInterface& lua)
{
    lua.registerGlobalTable("g_map");
    // The trailing `&g_map` is the object the method runs on, so scripts write
    // `g_map.isLookPossible(...)` without handing over a map.
    lua.bindSingletonFunction("g_map", "isLookPossible", &Map::isLookPossible, &g_map);
    lua.bindSingletonFunction("g_map", "isCovered", &Map::isCovered, &g_map);
    lua.bindSingletonFunction("g_map", "isCompletelyCovered", &Map::isCompletelyCovered, &g_map);
    // A script that hands the map nil in place of a thing made a mistake it must hear of.
    lua.bindSingletonFunction("g_map", "addThing", objectsRequired(&Map::addThing), &g_map);
    lua.bindSingletonFunction("g_map", "getThing", &Map::getThing, &g_map);
    lua.bindSingletonFunction("g_map", "removeThingByPos", &Map::removeThingByPos, &g_map);
    // Wrapped like `addThing`, so nil is reported here as well.
    lua.bindSingletonFunction("g_map", "removeThing", objectsRequired(&Map::removeThing), &g_map);
    lua.bindSingletonFunction("g_map", "colorizeThing", &Map::colorizeThing, &g_map);
    lua.bindSingletonFunction("g_map", "removeThingColor", &Map::removeThingColor, &g_map);
    lua.bindSingletonFunction("g_map", "clean", &Map::clean, &g_map);
    lua.bindSingletonFunction("g_map", "cleanTile", &Map::cleanTile, &g_map);
    lua.bindSingletonFunction("g_map", "cleanTexts", &Map::cleanTexts, &g_map);
    lua.bindSingletonFunction("g_map", "getTile", &Map::getTile, &g_map);
    lua.bindSingletonFunction("g_map", "getTiles", &Map::getTiles, &g_map);
    // The position comes as a table, and a missing key is read as 0: {x = 100, y = 200} means
    // floor 0, not the current floor.
    lua.bindSingletonFunction("g_map", "setCentralPosition", &Map::setCentralPosition, &g_map);
    lua.bindSingletonFunction("g_map", "getCentralPosition", &Map::getCentralPosition, &g_map);
    lua.bindSingletonFunction("g_map", "getCreatureById", &Map::getCreatureById, &g_map);
    lua.bindSingletonFunction("g_map", "removeCreatureById", &Map::removeCreatureById, &g_map);
    lua.bindSingletonFunction("g_map", "getSpectators", &Map::getSpectators, &g_map);
    lua.bindSingletonFunction("g_map", "getSpectatorsByPattern", &Map::getSpectatorsByPattern, &g_map);
    // Bound without an object, unlike its neighbours, because the path finder's function needs no
    // instance.
    lua.bindSingletonFunction("g_map", "findPath", &PathFinder::findPath);
    lua.bindSingletonFunction("g_map", "loadQvcm", &ClientMapFile::loadQvcm);
    // A script supplies just the file name; the version and world name are read from `g_game` when
    // the call is made, not when the binding is set up. The version is cut to 16 bits, so 65537
    // would be stored as 1. The lambda returns nothing, so a script gets no result to test.
    lua.bindSingletonFunction("g_map", "saveQvcm", [](const std::string& fileName) {
        ClientMapFile::saveQvcm(fileName, {uint16_t(g_game.getVelmoraVersion()), g_game.getWorldName()});
    });
    lua.bindSingletonFunction("g_map", "createTile", &Map::createTile, &g_map);
    lua.bindSingletonFunction("g_map", "beginGhostMode", &Map::beginGhostMode, &g_map);
    lua.bindSingletonFunction("g_map", "endGhostMode", &Map::endGhostMode, &g_map);
    lua.bindSingletonFunction("g_map", "findItemsById", &Map::findItemsById, &g_map);
    // A step of the result reaches the script as a plain array without named keys: index 1 is the
    // cost, 2 the steps, 3 the direction and 4 the previous key. Changing that order in
    // `push_luavalue` breaks scripts without any compile error.
    lua.bindSingletonFunction("g_map", "findEveryPath", &PathFinder::findEveryPath);
    lua.bindSingletonFunction("g_map", "isSightClear", &Map::isSightClear, &g_map);
    lua.bindSingletonFunction("g_map", "checkSightLine", &Map::checkSightLine, &g_map);
    lua.bindSingletonFunction("g_map", "getSpectatorsInRange", &Map::getSpectatorsInRange, &g_map);
    lua.bindSingletonFunction("g_map", "getSpectatorsInRangeEx", &Map::getSpectatorsInRangeEx, &g_map);
    lua.bindSingletonFunction("g_map", "isPatchable", &Map::isPatchable, &g_map);
}

} // namespace luaapi
