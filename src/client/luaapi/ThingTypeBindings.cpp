/*
 * Makes the game's type data callable from Lua scripts. One half fills two global tables whose
 * functions act on the singletons g_things and g_sprites; the other registers two classes whose
 * methods act on a single object. Scripts normally start at the g_things table, look up a type
 * there, and then call the class methods on the object they get. Each entry ties a script-side
 * name to a C++ member function pointer, and the two are independent: the compiler checks the
 * pointer but not the text.
 */
#include "client/luaapi/ClientLuaApiSegments.h"

#include "client/luaapi/GameLuaValues.h"
#include "client/world/ItemType.h"
#include "client/world/SpriteManager.h"
#include "client/world/ThingType.h"
#include "client/world/ThingTypeManager.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"

namespace luaapi {

// Fills the tables for the two singletons. The strings are what scripts depend on: a C++ method
// can be renamed by changing only its pointer here, while a changed string breaks each script that
// uses the old name.
void registerThingTypeManagers(LuaInterface& lua)
{
    // The table is registered before the bindings below, which refer to it by this name.
    lua.registerGlobalTable("g_things");
    // The last argument is the address of the singleton, so a call from a script acts on the one
    // shared object and not on a copy.
    lua.bindSingletonFunction("g_things", "isDatLoaded", &ThingTypeManager::isDatLoaded, &g_things);
    lua.bindSingletonFunction("g_things", "getDatSignature", &ThingTypeManager::getDatSignature, &g_things);
    lua.bindSingletonFunction("g_things", "getContentRevision", &ThingTypeManager::getContentRevision, &g_things);
    lua.bindSingletonFunction("g_things", "getThingType", &ThingTypeManager::getThingType, &g_things);
    lua.bindSingletonFunction("g_things", "getItemType", &ThingTypeManager::getItemType, &g_things);
    lua.bindSingletonFunction("g_things", "getThingTypes", &ThingTypeManager::getThingTypes, &g_things);
    // The singular find functions and the plural ones are separate entries, so a script picks by
    // name whether it asks for one item type or for several.
    lua.bindSingletonFunction("g_things", "findItemTypeByClientId", &ThingTypeManager::findItemTypeByClientId,
                              &g_things);
    lua.bindSingletonFunction("g_things", "findItemTypeByName", &ThingTypeManager::findItemTypeByName, &g_things);
    lua.bindSingletonFunction("g_things", "findItemTypesByName", &ThingTypeManager::findItemTypesByName, &g_things);
    lua.bindSingletonFunction("g_things", "findItemTypesByString", &ThingTypeManager::findItemTypesByString, &g_things);
    lua.bindSingletonFunction("g_things", "findItemTypeByCategory", &ThingTypeManager::findItemTypeByCategory,
                              &g_things);
    lua.bindSingletonFunction("g_things", "findThingTypeByAttr", &ThingTypeManager::findThingTypeByAttr, &g_things);
    lua.bindSingletonFunction("g_things", "isValidDatId", &ThingTypeManager::isValidDatId, &g_things);
    // From here on the table name and the object change together. A binding must pair "g_sprites"
    // with SpriteManager and &g_sprites, as the name alone does not select the object.
    lua.registerGlobalTable("g_sprites");
    // This table offers no loading function next to unload, so a script that unloads the sprites
    // cannot bring them back through g_sprites.
    lua.bindSingletonFunction("g_sprites", "unload", &SpriteManager::unload, &g_sprites);
    lua.bindSingletonFunction("g_sprites", "isLoaded", &SpriteManager::isLoaded, &g_sprites);
    lua.bindSingletonFunction("g_sprites", "getSprSignature", &SpriteManager::getSprSignature, &g_sprites);
    lua.bindSingletonFunction("g_sprites", "getSpritesCount", &SpriteManager::getSpritesCount, &g_sprites);
    // loadDat, loadQvb, exportOutfitSheet, loadSpr and saveSpr are bound only for developers, and this
    // program never runs in developer mode: the start-up loads the data files natively.
}

// Registers the classes whose objects scripts can hold. The template argument selects the class a
// method is attached to, so the same method name can exist on both classes.
void registerThingTypeClasses(LuaInterface& lua)
{
    // A class is registered before its members are bound, and the same order is kept for ThingType
    // below.
    lua.registerClass<ItemType>();
    // An item type carries two separate ids. The one returned by getClientId is the kind that
    // findItemTypeByClientId in g_things searches by; the server id must not be passed there.
    lua.bindClassMemberFunction<ItemType>("getServerId", &ItemType::getServerId);
    lua.bindClassMemberFunction<ItemType>("getClientId", &ItemType::getClientId);
    // ThingType has an isWritable of its own further down. Which of the two runs depends on the
    // class of the object the script holds.
    lua.bindClassMemberFunction<ItemType>("isWritable", &ItemType::isWritable);
    lua.registerClass<ThingType>();
    // Bound as a static function, so a script calls it without having an object first. The result
    // is a default-constructed ThingType owned by a shared pointer; it is not looked up in
    // g_things and not added to it here.
    lua.bindClassStaticFunction<ThingType>("create", [] { return std::make_shared<ThingType>(); });
    lua.bindClassMemberFunction<ThingType>("getId", &ThingType::getId);
    lua.bindClassMemberFunction<ThingType>("getClothSlot", &ThingType::getClothSlot);
    lua.bindClassMemberFunction<ThingType>("getCategory", &ThingType::getCategory);
    // The displacement is offered whole and also as separate X and Y values, so a script that
    // needs one axis does not have to take the pair apart.
    lua.bindClassMemberFunction<ThingType>("getDisplacement", &ThingType::getDisplacement);
    lua.bindClassMemberFunction<ThingType>("getDisplacementX", &ThingType::getDisplacementX);
    lua.bindClassMemberFunction<ThingType>("getDisplacementY", &ThingType::getDisplacementY);
    lua.bindClassMemberFunction<ThingType>("getExactSize", &ThingType::getExactSize);
    lua.bindClassMemberFunction<ThingType>("getRealSize", &ThingType::getRealSize);
    lua.bindClassMemberFunction<ThingType>("getLayers", &ThingType::getLayers);
    lua.bindClassMemberFunction<ThingType>("getNumPatternX", &ThingType::getNumPatternX);
    lua.bindClassMemberFunction<ThingType>("getNumPatternY", &ThingType::getNumPatternY);
    lua.bindClassMemberFunction<ThingType>("getNumPatternZ", &ThingType::getNumPatternZ);
    lua.bindClassMemberFunction<ThingType>("getAnimationPhases", &ThingType::getAnimationPhases);
    lua.bindClassMemberFunction<ThingType>("getAnimationDuration", &ThingType::getAnimationDuration);
    lua.bindClassMemberFunction<ThingType>("getGroundSpeed", &ThingType::getGroundSpeed);
    lua.bindClassMemberFunction<ThingType>("getMaxTextLength", &ThingType::getMaxTextLength);
    lua.bindClassMemberFunction<ThingType>("getLight", &ThingType::getLight);
    lua.bindClassMemberFunction<ThingType>("getMinimapColor", &ThingType::getMinimapColor);
    lua.bindClassMemberFunction<ThingType>("getLensHelp", &ThingType::getLensHelp);
    lua.bindClassMemberFunction<ThingType>("getClothSlot", &ThingType::getClothSlot);
    lua.bindClassMemberFunction<ThingType>("getElevation", &ThingType::getElevation);
    lua.bindClassMemberFunction<ThingType>("isGround", &ThingType::isGround);
    lua.bindClassMemberFunction<ThingType>("isGroundBorder", &ThingType::isGroundBorder);
    lua.bindClassMemberFunction<ThingType>("isOnBottom", &ThingType::isOnBottom);
    lua.bindClassMemberFunction<ThingType>("isOnTop", &ThingType::isOnTop);
    lua.bindClassMemberFunction<ThingType>("isContainer", &ThingType::isContainer);
    lua.bindClassMemberFunction<ThingType>("isStackable", &ThingType::isStackable);
    lua.bindClassMemberFunction<ThingType>("isForceUse", &ThingType::isForceUse);
    lua.bindClassMemberFunction<ThingType>("isMultiUse", &ThingType::isMultiUse);
    lua.bindClassMemberFunction<ThingType>("isWritable", &ThingType::isWritable);
    lua.bindClassMemberFunction<ThingType>("isChargeable", &ThingType::isChargeable);
    lua.bindClassMemberFunction<ThingType>("isWritableOnce", &ThingType::isWritableOnce);
    lua.bindClassMemberFunction<ThingType>("isFluidContainer", &ThingType::isFluidContainer);
    lua.bindClassMemberFunction<ThingType>("isSplash", &ThingType::isSplash);
    lua.bindClassMemberFunction<ThingType>("isNotWalkable", &ThingType::isNotWalkable);
    lua.bindClassMemberFunction<ThingType>("isNotMoveable", &ThingType::isNotMoveable);
    lua.bindClassMemberFunction<ThingType>("blockProjectile", &ThingType::blockProjectile);
    lua.bindClassMemberFunction<ThingType>("isNotPathable", &ThingType::isNotPathable);
    using ScriptPathable = void (ThingType::*)(FrameGroupType, bool);
    // The cast picks the form that takes a frame group and a bool. A template cannot deduce its
    // argument from the bare name of an overloaded method, so the exact signature has to be
    // spelled out.
    lua.bindClassMemberFunction<ThingType>("setPathable", static_cast<ScriptPathable>(&ThingType::setPathable));
    lua.bindClassMemberFunction<ThingType>("isPickupable", &ThingType::isPickupable);
    lua.bindClassMemberFunction<ThingType>("isHangable", &ThingType::isHangable);
    lua.bindClassMemberFunction<ThingType>("isHookSouth", &ThingType::isHookSouth);
    lua.bindClassMemberFunction<ThingType>("isHookEast", &ThingType::isHookEast);
    lua.bindClassMemberFunction<ThingType>("isRotateable", &ThingType::isRotateable);
    // The "has" functions go with getters bound above, such as hasLight with getLight and
    // hasElevation with getElevation.
    lua.bindClassMemberFunction<ThingType>("hasLight", &ThingType::hasLight);
    lua.bindClassMemberFunction<ThingType>("isDontHide", &ThingType::isDontHide);
    lua.bindClassMemberFunction<ThingType>("isTranslucent", &ThingType::isTranslucent);
    lua.bindClassMemberFunction<ThingType>("hasDisplacement", &ThingType::hasDisplacement);
    lua.bindClassMemberFunction<ThingType>("hasElevation", &ThingType::hasElevation);
    lua.bindClassMemberFunction<ThingType>("isLyingCorpse", &ThingType::isLyingCorpse);
    lua.bindClassMemberFunction<ThingType>("isAnimateAlways", &ThingType::isAnimateAlways);
    // Spelled with a capital second M, while its getter is bound as getMinimapColor. Lua names are
    // case-sensitive, so both spellings have to stay as scripts know them.
    lua.bindClassMemberFunction<ThingType>("hasMiniMapColor", &ThingType::hasMiniMapColor);
    lua.bindClassMemberFunction<ThingType>("hasLensHelp", &ThingType::hasLensHelp);
    lua.bindClassMemberFunction<ThingType>("isFullGround", &ThingType::isFullGround);
    lua.bindClassMemberFunction<ThingType>("isIgnoreLook", &ThingType::isIgnoreLook);
    lua.bindClassMemberFunction<ThingType>("isCloth", &ThingType::isCloth);
    lua.bindClassMemberFunction<ThingType>("isMarketable", &ThingType::isMarketable);
    lua.bindClassMemberFunction<ThingType>("getMarketData", &ThingType::getMarketData);
    lua.bindClassMemberFunction<ThingType>("isUsable", &ThingType::isUsable);
    lua.bindClassMemberFunction<ThingType>("isWrapable", &ThingType::isWrapable);
    lua.bindClassMemberFunction<ThingType>("isUnwrapable", &ThingType::isUnwrapable);
    lua.bindClassMemberFunction<ThingType>("isTopEffect", &ThingType::isTopEffect);
    lua.bindClassMemberFunction<ThingType>("getSprites", &ThingType::getSprites);
    // Takes the attribute as an argument, so one entry serves for attributes that have no named
    // function in this list.
    lua.bindClassMemberFunction<ThingType>("hasAttribute", &ThingType::hasAttribute);
    // exportImage joins here in developer mode only (never, see above).
    lua.bindClassMemberFunction<ThingType>("getWidth", &ThingType::getWidth);
    lua.bindClassMemberFunction<ThingType>("getHeight", &ThingType::getHeight);
    lua.bindClassMemberFunction<ThingType>("getBones", &ThingType::getBones);
    // Like setPathable, this is bound as a setter. It acts on the object the script holds, so
    // other holders of the same ThingType see the change as well.
    lua.bindClassMemberFunction<ThingType>("setBones", &ThingType::setBones);
}

} // namespace luaapi
