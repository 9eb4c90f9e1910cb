/*
 * Publishes a few helper functions as Lua globals, and the ProtocolGame class with its message
 * readers and its position writer. Scripts can use these to parse or build messages with the same
 * C++ code the client has. Most protocol functions are wrapped so that a missing object is
 * reported as a script error before the method runs.
 */
#include "client/luaapi/ClientLuaApiSegments.h"

#include "client/common/Position.h"
#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"
#include "client/luaapi/GameLuaValues.h"
#include "client/world/Creature.h"
#include "client/world/Item.h"
#include "client/world/Outfit.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/net/InputMessage.h"
#include "framework/net/OutputMessage.h"

using luabinder::objectsRequired;

namespace luaapi {

// These are free functions with no class or object behind them, so scripts call them by bare name.
void registerGameGlobals(LuaInterface& lua)
{
    lua.bindGlobalFunction("getOutfitColor", &getOutfitColor);
    lua.bindGlobalFunction("getAngleFromPos", &getAngleFromPos);
    lua.bindGlobalFunction("getDirectionFromPos", &getDirectionFromPos);
}

void registerProtocolGame(LuaInterface& lua)
{
    lua.registerClass<ProtocolGame, Protocol>();
    // The constructor needs a Game, and a script has none to pass, so the lambda supplies the
    // global one. Each call creates a new protocol object.
    lua.bindClassStaticFunction<ProtocolGame>("create", [] { return std::make_shared<ProtocolGame>(g_game); });
    lua.bindClassStaticFunction<ProtocolGame>("setLuaOpcode", &ProtocolGame::setLuaOpcode);
    lua.bindClassMemberFunction<ProtocolGame>("login", &ProtocolGame::login);
    // The readers and the writer read and write the message they are given: nil is a script error.
    lua.bindClassMemberFunction<ProtocolGame>("addPosition", objectsRequired(&ProtocolGame::writePosition));
    // The wrapper belongs on any method added here that uses an object passed in by the script.
    lua.bindClassMemberFunction<ProtocolGame>("setMapDescription", objectsRequired(&ProtocolGame::setMapDescription));
    lua.bindClassMemberFunction<ProtocolGame>("setFloorDescription",
                                              objectsRequired(&ProtocolGame::setFloorDescription));
    lua.bindClassMemberFunction<ProtocolGame>("setTileDescription", objectsRequired(&ProtocolGame::setTileDescription));
    lua.bindClassMemberFunction<ProtocolGame>("getOutfit", objectsRequired(&ProtocolGame::getOutfit));
    lua.bindClassMemberFunction<ProtocolGame>("getThing", objectsRequired(&ProtocolGame::getThing));
    lua.bindClassMemberFunction<ProtocolGame>("getCreature", objectsRequired(&ProtocolGame::getCreature));
    lua.bindClassMemberFunction<ProtocolGame>("getItem", objectsRequired(&ProtocolGame::getItem));
    lua.bindClassMemberFunction<ProtocolGame>("getInventoryItem", objectsRequired(&ProtocolGame::getInventoryItem));
    lua.bindClassMemberFunction<ProtocolGame>("getMapItem", objectsRequired(&ProtocolGame::getMapItem));
    // The reading counterpart of writePosition, which scripts know as addPosition.
    lua.bindClassMemberFunction<ProtocolGame>("getPosition", objectsRequired(&ProtocolGame::getPosition));
}

} // namespace luaapi
