#pragma once

// The segments of the game's registration, each in a file of its own, named after what it binds.
// `Client::registerLuaFunctions` calls them in the registration order, after the framework's.

class LuaInterface;

namespace luaapi {

void registerThingTypeManagers(LuaInterface& lua); // g_things, g_sprites
void registerMap(LuaInterface& lua);               // g_map
void registerMinimap(LuaInterface& lua);           // g_minimap
void registerGame(LuaInterface& lua);              // g_game
void registerShaders(LuaInterface& lua);           // g_shaders
void registerGameGlobals(LuaInterface& lua);       // getOutfitColor, getAngleFromPos, getDirectionFromPos
void registerProtocolGame(LuaInterface& lua);      // ProtocolGame
void registerContainer(LuaInterface& lua);         // Container
void registerThingClass(LuaInterface& lua);        // Thing
void registerCreatureClass(LuaInterface& lua);     // Creature
void registerThingTypeClasses(LuaInterface& lua);  // ItemType, ThingType
void registerItemClass(LuaInterface& lua);         // Item
void registerEffects(LuaInterface& lua);           // Effect, Missile
void registerStaticText(LuaInterface& lua);        // StaticText
void registerAnimatedText(LuaInterface& lua);      // AnimatedText
void registerCreatureKinds(LuaInterface& lua);     // Player, Npc, Monster
void registerLocalPlayer(LuaInterface& lua);       // LocalPlayer
void registerTile(LuaInterface& lua);              // Tile

} // namespace luaapi
