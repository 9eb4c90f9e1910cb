/*
 * Publishes Effect and Missile to Lua, both on top of Thing. A script calls create for an empty
 * object and then fills it in through the setters.
 */
#include "client/luaapi/ClientLuaApiSegments.h"

#include "client/luaapi/GameLuaValues.h"
#include "client/world/Effect.h"
#include "client/world/Missile.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"

namespace luaapi {

void registerEffects(LuaInterface& lua)
{
    lua.registerClass<Effect, Thing>();
    // Returns a new default-constructed effect on each call, so its id still has to be given with
    // setId.
    lua.bindClassStaticFunction<Effect>("create", [] { return std::make_shared<Effect>(); });
    lua.bindClassMemberFunction<Effect>("setId", &Effect::setId);
    lua.bindClassMemberFunction<Effect>("loop", &Effect::loop);

    // A missile needs more than an effect: besides an id or an item it takes a path, direction,
    // travel and source, each through its own setter.
    lua.registerClass<Missile, Thing>();
    lua.bindClassStaticFunction<Missile>("create", [] { return std::make_shared<Missile>(); });
    lua.bindClassMemberFunction<Missile>("setId", &Missile::setId);
    lua.bindClassMemberFunction<Missile>("setItemId", &Missile::setItemId);
    lua.bindClassMemberFunction<Missile>("setItemCount", &Missile::setItemCount);
    lua.bindClassMemberFunction<Missile>("setPath", &Missile::setPath);
    lua.bindClassMemberFunction<Missile>("setDirection", &Missile::setDirection);
    lua.bindClassMemberFunction<Missile>("setTravel", &Missile::setTravel);
    lua.bindClassMemberFunction<Missile>("setSource", &Missile::setSource);
}

} // namespace luaapi
