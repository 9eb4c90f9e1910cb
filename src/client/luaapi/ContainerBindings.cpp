/*
 * Exposes Container to scripts by registering the class and then binding its member functions
 * under the names scripts call.
 */
#include "client/luaapi/ClientLuaApiSegments.h"

#include "client/game/Container.h"
#include "client/luaapi/GameLuaValues.h"
#include "client/world/Item.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"

namespace luaapi {

void registerContainer(LuaInterface& lua)
{
    // The class is registered before its methods are bound to it, so this call stays first.
    lua.registerClass<Container>();
    // The string is the name scripts use, while the member pointer is checked by the compiler.
    // Renaming the C++ method alone therefore fails to build until this line follows, but changing
    // the string compiles and breaks scripts only when they call the old name.
    lua.bindClassMemberFunction<Container>("getItem", &Container::getItem);
    lua.bindClassMemberFunction<Container>("getItems", &Container::getItems);
    lua.bindClassMemberFunction<Container>("getItemsCount", &Container::getItemsCount);
    lua.bindClassMemberFunction<Container>("getSlotPosition", &Container::getSlotPosition);
    lua.bindClassMemberFunction<Container>("getName", &Container::getName);
    lua.bindClassMemberFunction<Container>("getId", &Container::getId);
    lua.bindClassMemberFunction<Container>("getCapacity", &Container::getCapacity);
    lua.bindClassMemberFunction<Container>("getContainerItem", &Container::getContainerItem);
    lua.bindClassMemberFunction<Container>("hasParent", &Container::hasParent);
    lua.bindClassMemberFunction<Container>("isCorpse", &Container::isCorpse);
    lua.bindClassMemberFunction<Container>("isBoss", &Container::isBoss);
    lua.bindClassMemberFunction<Container>("isReadOnly", &Container::isReadOnly);
    lua.bindClassMemberFunction<Container>("isClosed", &Container::isClosed);
    lua.bindClassMemberFunction<Container>("isUnlocked", &Container::isUnlocked);
    lua.bindClassMemberFunction<Container>("hasPages", &Container::hasPages);
    lua.bindClassMemberFunction<Container>("getSize", &Container::getSize);
    lua.bindClassMemberFunction<Container>("getFirstIndex", &Container::getFirstIndex);
}

} // namespace luaapi
