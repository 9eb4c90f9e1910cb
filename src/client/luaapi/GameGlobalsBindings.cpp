#include "client/luaapi/ClientLuaApiSegments.h"

#include "client/common/Position.h"
#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"
#include "client/luaapi/GameLuaValues.h"
#include "client/world/Outfit.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/net/InputMessage.h"
#include "framework/net/OutputMessage.h"

namespace luaapi {

void registerGameGlobals(LuaInterface& lua)
{
    lua.bindGlobalFunction("getOutfitColor", &getOutfitColor);
    lua.bindGlobalFunction("getAngleFromPos", &getAngleFromPos);
    lua.bindGlobalFunction("getDirectionFromPos", &getDirectionFromPos);
}

void registerProtocolGame(LuaInterface& lua)
{
    lua.registerClass<ProtocolGame, Protocol>();
    lua.bindClassStaticFunction<ProtocolGame>("create", [] { return std::make_shared<ProtocolGame>(g_game); });
    lua.bindClassStaticFunction<ProtocolGame>("setLuaOpcode", &ProtocolGame::setLuaOpcode);
    lua.bindClassMemberFunction<ProtocolGame>("login", &ProtocolGame::login);
    lua.bindClassMemberFunction<ProtocolGame>("addPosition", &ProtocolGame::writePosition);
    // Not built yet: setMapDescription, setFloorDescription, setTileDescription, getOutfit, getThing,
    // getCreature, getItem, getInventoryItem, getMapItem, getPosition.
}

} // namespace luaapi
