/*
 * Lets a header name world objects, and pass or store shared pointers to them, without including
 * their class definitions. Code that creates such an object or calls its methods still needs the
 * full class. The list types at the end hold shared pointers, so an object in one lives at least
 * as long as the list keeps it.
 */
#pragma once

#include <memory>
#include <vector>

// The world model's classes and the shared pointers that hold them, for headers that only pass
// them along.

class Thing;
class Item;
class Creature;
class Player;
class Monster;
class Npc;
class LocalPlayer;
class Effect;
class Missile;
class AnimatedText;
class StaticText;
class Tile;
class Map;
class Container;
class ThingType;
class Animator;
class LightView;

using ThingPtr = std::shared_ptr<Thing>;
using ItemPtr = std::shared_ptr<Item>;
using CreaturePtr = std::shared_ptr<Creature>;
using PlayerPtr = std::shared_ptr<Player>;
using MonsterPtr = std::shared_ptr<Monster>;
using NpcPtr = std::shared_ptr<Npc>;
using LocalPlayerPtr = std::shared_ptr<LocalPlayer>;
using EffectPtr = std::shared_ptr<Effect>;
using MissilePtr = std::shared_ptr<Missile>;
using AnimatedTextPtr = std::shared_ptr<AnimatedText>;
using StaticTextPtr = std::shared_ptr<StaticText>;
using TilePtr = std::shared_ptr<Tile>;
using ContainerPtr = std::shared_ptr<Container>;

using ThingList = std::vector<ThingPtr>;
using ItemVector = std::vector<ItemPtr>;
using CreatureVector = std::vector<CreaturePtr>;
using TileVector = std::vector<TilePtr>;
