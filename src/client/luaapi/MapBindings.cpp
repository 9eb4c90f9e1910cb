#include "client/luaapi/ClientLuaApiSegments.h"

#include "client/luaapi/GameLuaValues.h"
#include "client/world/Creature.h"
#include "client/world/Item.h"
#include "client/world/Map.h"
#include "client/world/Tile.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaException.h"
#include "framework/lua/LuaInterface.h"

namespace luaapi {

namespace {

/// A script that hands nil (or no thing at all) to the map made a mistake it must hear of.
const ThingPtr& requireThing(const ThingPtr& thing)
{
    if (!thing)
        throw LuaException("a thing is required, got nil");
    return thing;
}

} // namespace

void registerMap(LuaInterface& lua)
{
    lua.registerGlobalTable("g_map");
    lua.bindSingletonFunction("g_map", "isLookPossible", &Map::isLookPossible, &g_map);
    lua.bindSingletonFunction("g_map", "isCovered", &Map::isCovered, &g_map);
    lua.bindSingletonFunction("g_map", "isCompletelyCovered", &Map::isCompletelyCovered, &g_map);
    lua.bindSingletonFunction("g_map", "addThing", [](const ThingPtr& thing, const Position& position, int stackPos) {
        g_map.addThing(requireThing(thing), position, stackPos);
    });
    lua.bindSingletonFunction("g_map", "getThing", &Map::getThing, &g_map);
    lua.bindSingletonFunction("g_map", "removeThingByPos", &Map::removeThingByPos, &g_map);
    lua.bindSingletonFunction("g_map", "removeThing",
                              [](const ThingPtr& thing) { return g_map.removeThing(requireThing(thing)); });
    lua.bindSingletonFunction("g_map", "colorizeThing", &Map::colorizeThing, &g_map);
    lua.bindSingletonFunction("g_map", "removeThingColor", &Map::removeThingColor, &g_map);
    lua.bindSingletonFunction("g_map", "clean", &Map::clean, &g_map);
    lua.bindSingletonFunction("g_map", "cleanTile", &Map::cleanTile, &g_map);
    lua.bindSingletonFunction("g_map", "cleanTexts", &Map::cleanTexts, &g_map);
    lua.bindSingletonFunction("g_map", "getTile", &Map::getTile, &g_map);
    lua.bindSingletonFunction("g_map", "getTiles", &Map::getTiles, &g_map);
    lua.bindSingletonFunction("g_map", "setCentralPosition", &Map::setCentralPosition, &g_map);
    lua.bindSingletonFunction("g_map", "getCentralPosition", &Map::getCentralPosition, &g_map);
    lua.bindSingletonFunction("g_map", "getCreatureById", &Map::getCreatureById, &g_map);
    lua.bindSingletonFunction("g_map", "removeCreatureById", &Map::removeCreatureById, &g_map);
    lua.bindSingletonFunction("g_map", "getSpectators", &Map::getSpectators, &g_map);
    lua.bindSingletonFunction("g_map", "getSpectatorsByPattern", &Map::getSpectatorsByPattern, &g_map);
    // Not built yet: findPath, loadQvcm, saveQvcm.
    lua.bindSingletonFunction("g_map", "createTile", &Map::createTile, &g_map);
    lua.bindSingletonFunction("g_map", "beginGhostMode", &Map::beginGhostMode, &g_map);
    lua.bindSingletonFunction("g_map", "endGhostMode", &Map::endGhostMode, &g_map);
    lua.bindSingletonFunction("g_map", "findItemsById", &Map::findItemsById, &g_map);
    // Not built yet: findEveryPath.
    lua.bindSingletonFunction("g_map", "isSightClear", &Map::isSightClear, &g_map);
    lua.bindSingletonFunction("g_map", "checkSightLine", &Map::checkSightLine, &g_map);
    lua.bindSingletonFunction("g_map", "getSpectatorsInRange", &Map::getSpectatorsInRange, &g_map);
    lua.bindSingletonFunction("g_map", "getSpectatorsInRangeEx", &Map::getSpectatorsInRangeEx, &g_map);
    lua.bindSingletonFunction("g_map", "isPatchable", &Map::isPatchable, &g_map);
}

} // namespace luaapi
