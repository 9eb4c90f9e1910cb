/*
 * Publishes the creature classes to Lua, so that scripts can create, read, restyle and steer them
 * through the C++ methods bound here. Three functions work from base to derived: Creature on top
 * of Thing, then Player, Npc and Monster on top of Creature, then LocalPlayer on top of Player.
 * Each takes the Lua interface, registers a class and attaches functions to it under a string
 * name; the string is what scripts call, while the pointer beside it decides which C++ method
 * runs. The functions hold no state of their own, and a bound method does its work only when a
 * script calls it.
 */
#include "client/luaapi/ClientLuaApiSegments.h"

#include "client/luaapi/GameLuaValues.h"
#include "client/world/Creature.h"
#include "client/world/Item.h"
#include "client/world/LocalPlayer.h"
#include "client/world/Monster.h"
#include "client/world/Npc.h"
#include "client/world/Player.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/ui/UIWidget.h"

namespace luaapi {

// Fills the Creature class with functions called on the class itself and functions called on one
// creature. Nearly all methods are passed by plain address, which works while the name has a
// single overload; giving such a method a second overload generally makes its line fail to compile
// until a cast picks one, as is done for setTitle.
void registerCreatureClass(LuaInterface& lua)
{
    // The second template argument names Thing as the base class, so a creature is also a Thing to
    // scripts.
    lua.registerClass<Creature, Thing>();
    // A constructor has no address that could be bound, so a lambda stands in for it. Each call
    // makes a new default-constructed creature and hands it back as a shared pointer, which keeps
    // the object alive for as long as a holder remains.
    lua.bindClassStaticFunction<Creature>("create", [] { return std::make_shared<Creature>(); });
    // From here to setMinVisualStepDuration the functions are bound as static: a script calls them
    // on the class and passes no creature, so none of these settings can be aimed at one creature
    // through its arguments.
    lua.bindClassStaticFunction<Creature>("setDrawOutfitEffects", &Creature::setDrawOutfitEffects);
    lua.bindClassStaticFunction<Creature>("setDrawRaceIndicators", &Creature::setDrawRaceIndicators);
    lua.bindClassStaticFunction<Creature>("setDrawMonsterHealthPercent", &Creature::setDrawMonsterHealthPercent);
    lua.bindClassStaticFunction<Creature>("setDrawPlayerHealthPercent", &Creature::setDrawPlayerHealthPercent);
    lua.bindClassStaticFunction<Creature>("setDrawTitles", &Creature::setDrawTitles);
    lua.bindClassStaticFunction<Creature>("setSmoothWalk", &Creature::setSmoothWalk);
    lua.bindClassStaticFunction<Creature>("setMinVisualStepDuration", &Creature::setMinVisualStepDuration);
    // The method belongs to Thing, but the explicit template argument files it under Creature. A
    // pointer to a base member can be applied to a derived object, so no wrapper is needed.
    lua.bindClassMemberFunction<Creature>("getId", &Thing::getId);
    lua.bindClassMemberFunction<Creature>("getTitle", &Creature::getTitle);
    // Scripts give the font and colour with the title; the protocol's one-argument form stays native.
    using ScriptTitle = void (Creature::*)(const std::string&, const std::string&, const Color&);
    // The cast picks one overload by its full signature. The bare address of an overloaded method
    // has no single type, so the binder could not deduce its template arguments from it. If the
    // parameters of this setTitle change, the alias above must change with them.
    lua.bindClassMemberFunction<Creature>("setTitle", static_cast<ScriptTitle>(&Creature::setTitle));
    lua.bindClassMemberFunction<Creature>("setTitleStyling", &Creature::setTitleStyling);
    lua.bindClassMemberFunction<Creature>("setTitleShader", &Creature::setTitleShader);
    lua.bindClassMemberFunction<Creature>("clearTitle", &Creature::clearTitle);
    // The information colour has a reset beside its setter, so a script can drop its colour
    // without having to know or save the earlier one.
    lua.bindClassMemberFunction<Creature>("setInformationColor", &Creature::setInformationColor);
    lua.bindClassMemberFunction<Creature>("resetInformationColor", &Creature::resetInformationColor);
    lua.bindClassMemberFunction<Creature>("getInformationColor", &Creature::getInformationColor);
    lua.bindClassMemberFunction<Creature>("setProgressBar", &Creature::setProgressBar);
    lua.bindClassMemberFunction<Creature>("getProgressBarPercent", &Creature::getProgressBarPercent);
    // Widgets are kept apart by placement: top, bottom and directional. Each placement has its own
    // add, remove, get and clear function, so a script must remove a widget through the same
    // placement it used to add it. A new placement needs all four to match the others.
    lua.bindClassMemberFunction<Creature>("addTopWidget", &Creature::addTopWidget);
    lua.bindClassMemberFunction<Creature>("addBottomWidget", &Creature::addBottomWidget);
    lua.bindClassMemberFunction<Creature>("addDirectionalWidget", &Creature::addDirectionalWidget);
    lua.bindClassMemberFunction<Creature>("removeTopWidget", &Creature::removeTopWidget);
    lua.bindClassMemberFunction<Creature>("removeBottomWidget", &Creature::removeBottomWidget);
    lua.bindClassMemberFunction<Creature>("removeDirectionalWidget", &Creature::removeDirectionalWidget);
    lua.bindClassMemberFunction<Creature>("getTopWidgets", &Creature::getTopWidgets);
    lua.bindClassMemberFunction<Creature>("getBottomWidgets", &Creature::getBottomWidgets);
    lua.bindClassMemberFunction<Creature>("getDirectionalWidgets", &Creature::getDirectionalWidgets);
    // This one names no placement, while the three after it name one each.
    lua.bindClassMemberFunction<Creature>("clearWidgets", &Creature::clearWidgets);
    lua.bindClassMemberFunction<Creature>("clearTopWidgets", &Creature::clearTopWidgets);
    lua.bindClassMemberFunction<Creature>("clearBottomWidgets", &Creature::clearBottomWidgets);
    lua.bindClassMemberFunction<Creature>("clearDirectionalWidgets", &Creature::clearDirectionalWidgets);
    lua.bindClassMemberFunction<Creature>("setText", &Creature::setText);
    lua.bindClassMemberFunction<Creature>("getText", &Creature::getText);
    lua.bindClassMemberFunction<Creature>("clearText", &Creature::clearText);
    lua.bindClassMemberFunction<Creature>("getName", &Creature::getName);
    // Sets the alias on this one creature object. The alias functions on g_game are separate
    // entries that go through the Game object instead.
    lua.bindClassMemberFunction<Creature>("setNameAlias", &Creature::setNameAlias);
    lua.bindClassMemberFunction<Creature>("getHealthPercent", &Creature::getHealthPercent);
    lua.bindClassMemberFunction<Creature>("setHealthPercent", &Creature::setHealthPercent);
    // Mana has a third function beside its setter and getter, hasManaPercent, which health lacks;
    // a script can ask it before it relies on the percentage.
    lua.bindClassMemberFunction<Creature>("setManaPercent", &Creature::setManaPercent);
    lua.bindClassMemberFunction<Creature>("getManaPercent", &Creature::getManaPercent);
    lua.bindClassMemberFunction<Creature>("hasManaPercent", &Creature::hasManaPercent);
    lua.bindClassMemberFunction<Creature>("getSpeed", &Creature::getSpeed);
    lua.bindClassMemberFunction<Creature>("setSpeed", &Creature::setSpeed);
    // From here to getRace scripts can only read the values: no setter for skull, shield, emblem,
    // type, icon or race is bound on Creature. What scripts can supply is the picture for each,
    // through the texture setters further down.
    lua.bindClassMemberFunction<Creature>("getSkull", &Creature::getSkull);
    lua.bindClassMemberFunction<Creature>("getShield", &Creature::getShield);
    lua.bindClassMemberFunction<Creature>("getEmblem", &Creature::getEmblem);
    lua.bindClassMemberFunction<Creature>("getType", &Creature::getType);
    lua.bindClassMemberFunction<Creature>("getIcon", &Creature::getIcon);
    lua.bindClassMemberFunction<Creature>("getRace", &Creature::getRace);
    lua.bindClassMemberFunction<Creature>("isSpectatable", &Creature::isSpectatable);
    lua.bindClassMemberFunction<Creature>("setOutfit", &Creature::setOutfit);
    lua.bindClassMemberFunction<Creature>("getOutfit", &Creature::getOutfit);
    lua.bindClassMemberFunction<Creature>("setOutfitColor", &Creature::setOutfitColor);
    // The facing direction can be read and also set, by setDirection below; the walk direction has
    // a getter only.
    lua.bindClassMemberFunction<Creature>("getDirection", &Creature::getDirection);
    lua.bindClassMemberFunction<Creature>("getWalkDirection", &Creature::getWalkDirection);
    // The step functions only read the progress of a walk. Scripts cannot move a creature through
    // them.
    lua.bindClassMemberFunction<Creature>("getStepDuration", &Creature::getStepDuration);
    lua.bindClassMemberFunction<Creature>("getStepProgress", &Creature::getStepProgress);
    lua.bindClassMemberFunction<Creature>("getWalkTicksElapsed", &Creature::getWalkTicksElapsed);
    lua.bindClassMemberFunction<Creature>("getStepTicksLeft", &Creature::getStepTicksLeft);
    lua.bindClassMemberFunction<Creature>("setDirection", &Creature::setDirection);
    // One texture setter for each of the six values read above, in the same order: skull, shield,
    // emblem, type, icon, race. A further marker of this kind needs both a getter and a texture
    // setter here.
    lua.bindClassMemberFunction<Creature>("setSkullTexture", &Creature::setSkullTexture);
    lua.bindClassMemberFunction<Creature>("setShieldTexture", &Creature::setShieldTexture);
    lua.bindClassMemberFunction<Creature>("setEmblemTexture", &Creature::setEmblemTexture);
    lua.bindClassMemberFunction<Creature>("setTypeTexture", &Creature::setTypeTexture);
    lua.bindClassMemberFunction<Creature>("setIconTexture", &Creature::setIconTexture);
    lua.bindClassMemberFunction<Creature>("setRaceTexture", &Creature::setRaceTexture);
    lua.bindClassMemberFunction<Creature>("setSpecialSquareColor", &Creature::setSpecialSquareColor);
    // The static square can be shown, hidden, tested and asked for its colour. The timed square
    // has only a test, so scripts can see it but cannot start or stop it from this class.
    lua.bindClassMemberFunction<Creature>("showStaticSquare", &Creature::showStaticSquare);
    lua.bindClassMemberFunction<Creature>("hideStaticSquare", &Creature::hideStaticSquare);
    lua.bindClassMemberFunction<Creature>("isStaticSquareVisible", &Creature::isStaticSquareVisible);
    lua.bindClassMemberFunction<Creature>("isTimedSquareVisible", &Creature::isTimedSquareVisible);
    lua.bindClassMemberFunction<Creature>("getStaticSquareColor", &Creature::getStaticSquareColor);
    lua.bindClassMemberFunction<Creature>("setRangeColor", &Creature::setRangeColor);
    lua.bindClassMemberFunction<Creature>("isWalking", &Creature::isWalking);
    lua.bindClassMemberFunction<Creature>("isInvisible", &Creature::isInvisible);
    lua.bindClassMemberFunction<Creature>("isDead", &Creature::isDead);
    lua.bindClassMemberFunction<Creature>("isRemoved", &Creature::isRemoved);
    lua.bindClassMemberFunction<Creature>("canBeSeen", &Creature::canBeSeen);
    lua.bindClassMemberFunction<Creature>("canShoot", &Creature::canShoot);
    lua.bindClassMemberFunction<Creature>("addEffect", &Creature::addEffect);
    lua.bindClassMemberFunction<Creature>("isDummy", &Creature::isDummy);
    lua.bindClassMemberFunction<Creature>("setDummy", &Creature::setDummy);
}

// Registers the direct subclasses of Creature. Player is also the base that registerLocalPlayer
// names, so the chain from LocalPlayer up to Thing passes through here.
void registerCreatureKinds(LuaInterface& lua)
{
    // No names of their own: they let such objects reach scripts under their own class.
    lua.registerClass<Player, Creature>();
    // With Creature as base, the functions bound in registerCreatureClass are the ones meant to
    // serve an Npc as well; a function for this kind alone would be bound under Npc.
    lua.registerClass<Npc, Creature>();
    lua.registerClass<Monster, Creature>();
}

// Binds what applies to the player's own character alone: setters first, then getters, then the
// walking control. Functions shared with other creatures stay in registerCreatureClass.
void registerLocalPlayer(LuaInterface& lua)
{
    // Player is the base, which gives the chain LocalPlayer, Player, Creature, Thing.
    lua.registerClass<LocalPlayer, Player>();
    // From here to setInventoryItem scripts can write the character's values straight into the
    // client object. Not every value has a setter: money, experience rate, rebirth, sex, vocation
    // and blessings, for example, are only readable through the getters below.
    lua.bindClassMemberFunction<LocalPlayer>("setStates", &LocalPlayer::setStates);
    lua.bindClassMemberFunction<LocalPlayer>("setSkill", &LocalPlayer::setSkill);
    lua.bindClassMemberFunction<LocalPlayer>("setHealth", &LocalPlayer::setHealth);
    lua.bindClassMemberFunction<LocalPlayer>("setTotalCapacity", &LocalPlayer::setTotalCapacity);
    lua.bindClassMemberFunction<LocalPlayer>("setFreeCapacity", &LocalPlayer::setFreeCapacity);
    lua.bindClassMemberFunction<LocalPlayer>("setExperience", &LocalPlayer::setExperience);
    lua.bindClassMemberFunction<LocalPlayer>("setLevel", &LocalPlayer::setLevel);
    lua.bindClassMemberFunction<LocalPlayer>("setMana", &LocalPlayer::setMana);
    lua.bindClassMemberFunction<LocalPlayer>("setMagicLevel", &LocalPlayer::setMagicLevel);
    lua.bindClassMemberFunction<LocalPlayer>("setSoul", &LocalPlayer::setSoul);
    lua.bindClassMemberFunction<LocalPlayer>("setStamina", &LocalPlayer::setStamina);
    lua.bindClassMemberFunction<LocalPlayer>("setKnown", &LocalPlayer::setKnown);
    lua.bindClassMemberFunction<LocalPlayer>("setInventoryItem", &LocalPlayer::setInventoryItem);
    lua.bindClassMemberFunction<LocalPlayer>("getStates", &LocalPlayer::getStates);
    // One setter, setSkill, faces three getters here: the level, the base level and the percentage
    // are read one at a time.
    lua.bindClassMemberFunction<LocalPlayer>("getSkillLevel", &LocalPlayer::getSkillLevel);
    lua.bindClassMemberFunction<LocalPlayer>("getSkillBaseLevel", &LocalPlayer::getSkillBaseLevel);
    lua.bindClassMemberFunction<LocalPlayer>("getSkillLevelPercent", &LocalPlayer::getSkillLevelPercent);
    // The maximum has its own getter but no setter of its own, and the same holds for mana and
    // soul below.
    lua.bindClassMemberFunction<LocalPlayer>("getHealth", &LocalPlayer::getHealth);
    lua.bindClassMemberFunction<LocalPlayer>("getMaxHealth", &LocalPlayer::getMaxHealth);
    lua.bindClassMemberFunction<LocalPlayer>("getFreeCapacity", &LocalPlayer::getFreeCapacity);
    lua.bindClassMemberFunction<LocalPlayer>("getMoney", &LocalPlayer::getMoney);
    lua.bindClassMemberFunction<LocalPlayer>("getExperience", &LocalPlayer::getExperience);
    lua.bindClassMemberFunction<LocalPlayer>("getExperienceRate", &LocalPlayer::getExperienceRate);
    lua.bindClassMemberFunction<LocalPlayer>("getLevel", &LocalPlayer::getLevel);
    lua.bindClassMemberFunction<LocalPlayer>("getLevelPercent", &LocalPlayer::getLevelPercent);
    lua.bindClassMemberFunction<LocalPlayer>("getRebirth", &LocalPlayer::getRebirth);
    lua.bindClassMemberFunction<LocalPlayer>("getMana", &LocalPlayer::getMana);
    lua.bindClassMemberFunction<LocalPlayer>("getMaxMana", &LocalPlayer::getMaxMana);
    lua.bindClassMemberFunction<LocalPlayer>("getMagicLevel", &LocalPlayer::getMagicLevel);
    lua.bindClassMemberFunction<LocalPlayer>("getMagicLevelPercent", &LocalPlayer::getMagicLevelPercent);
    lua.bindClassMemberFunction<LocalPlayer>("getSoul", &LocalPlayer::getSoul);
    lua.bindClassMemberFunction<LocalPlayer>("getMaxSoul", &LocalPlayer::getMaxSoul);
    lua.bindClassMemberFunction<LocalPlayer>("getStamina", &LocalPlayer::getStamina);
    lua.bindClassMemberFunction<LocalPlayer>("getOfflineTrainingTime", &LocalPlayer::getOfflineTrainingTime);
    lua.bindClassMemberFunction<LocalPlayer>("getRegenerationTime", &LocalPlayer::getRegenerationTime);
    lua.bindClassMemberFunction<LocalPlayer>("getBaseMagicLevel", &LocalPlayer::getBaseMagicLevel);
    lua.bindClassMemberFunction<LocalPlayer>("getTotalCapacity", &LocalPlayer::getTotalCapacity);
    lua.bindClassMemberFunction<LocalPlayer>("getInventoryItem", &LocalPlayer::getInventoryItem);
    lua.bindClassMemberFunction<LocalPlayer>("getSex", &LocalPlayer::getSex);
    lua.bindClassMemberFunction<LocalPlayer>("getVocation", &LocalPlayer::getVocation);
    lua.bindClassMemberFunction<LocalPlayer>("getBlessings", &LocalPlayer::getBlessings);
    lua.bindClassMemberFunction<LocalPlayer>("isPremium", &LocalPlayer::isPremium);
    lua.bindClassMemberFunction<LocalPlayer>("isKnown", &LocalPlayer::isKnown);
    lua.bindClassMemberFunction<LocalPlayer>("isAccess", &LocalPlayer::isAccess);
    lua.bindClassMemberFunction<LocalPlayer>("hasSight", &LocalPlayer::hasSight);
    lua.bindClassMemberFunction<LocalPlayer>("getCompanionName", &LocalPlayer::getCompanionName);
    lua.bindClassMemberFunction<LocalPlayer>("setCompanionName", &LocalPlayer::setCompanionName);
    // Locking, unlocking and testing the walk lock are separate calls, so a script that locks
    // walking has a matching call to release it.
    lua.bindClassMemberFunction<LocalPlayer>("unlockWalk", &LocalPlayer::unlockWalk);
    lua.bindClassMemberFunction<LocalPlayer>("lockWalk", &LocalPlayer::lockWalk);
    lua.bindClassMemberFunction<LocalPlayer>("isWalkLocked", &LocalPlayer::isWalkLocked);
    lua.bindClassMemberFunction<LocalPlayer>("getPrewalkingPosition", &LocalPlayer::getPrewalkingPosition);
    // Creature's method bound a second time, now under LocalPlayer. Both entries use the same
    // pointer, so they give the same answer for the same player, and a change to the method
    // reaches both.
    lua.bindClassMemberFunction<LocalPlayer>("getStepTicksLeft", &Creature::getStepTicksLeft);
    lua.bindClassMemberFunction<LocalPlayer>("canWalk", &LocalPlayer::canWalk);
    // Walking is tracked in three forms with a test for each: auto walking, server walking and
    // pre-walking. The ways to act on them differ: auto walking can be started and stopped, server
    // walking can only be finished, and pre-walking can only be started.
    lua.bindClassMemberFunction<LocalPlayer>("isAutoWalking", &LocalPlayer::isAutoWalking);
    lua.bindClassMemberFunction<LocalPlayer>("isServerWalking", &LocalPlayer::isServerWalking);
    lua.bindClassMemberFunction<LocalPlayer>("finishServerWalking", &LocalPlayer::finishServerWalking);
    lua.bindClassMemberFunction<LocalPlayer>("stopAutoWalk", &LocalPlayer::stopAutoWalk);
    lua.bindClassMemberFunction<LocalPlayer>("autoWalk", &LocalPlayer::autoWalk);
    lua.bindClassMemberFunction<LocalPlayer>("isPreWalking", &LocalPlayer::isPreWalking);
    lua.bindClassMemberFunction<LocalPlayer>("preWalk", &LocalPlayer::preWalk);
}

} // namespace luaapi
