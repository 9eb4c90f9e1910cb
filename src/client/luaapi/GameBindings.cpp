/*
 * Publishes the global Game object to Lua as the table g_game, through which scripts log in, walk,
 * trade, chat, record and query the session. Most entries pair a Game method with the address of
 * g_game, so a script's call goes straight to that one object. Lambdas stand in where the C++ form
 * does not suit scripts: an argument needs converting, a record is flattened into plain values, or
 * a pointer is reduced to a yes or no. A converter for auto-walk directions turns a Lua table into
 * the integer list that Game expects.
 */
#include "client/luaapi/ClientLuaApiSegments.h"

#include "client/game/Container.h"
#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"
#include "client/luaapi/GameLuaValues.h"
#include "client/world/Creature.h"
#include "client/world/Item.h"
#include "client/world/LocalPlayer.h"

#include "framework/graphics/PainterShaderProgram.h"
#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"

#include <map>
#include <tuple>
#include <vector>

namespace {

/// The directions of an auto-walk as scripts give them: any table, whose values are taken in
/// traversal order; a value that is no integer is skipped. Anything but a table is refused.
struct DirectionList
{
    // Holds the integers as they were read, repeats included. Their meaning as directions is left
    // to Game::autoWalk, which receives this vector.
    std::vector<int> directions;
};

// Converts the Lua value at index for the binder. It lives in the same unnamed namespace as
// DirectionList, so argument-dependent lookup finds it when a bound function takes that type. The
// Lua stack has the same height on return as on entry, whichever way the function leaves.
bool luavalue_cast(int index, DirectionList& out)
{
    // The check comes before anything is pushed or cleared, so a refusal leaves both the stack and
    // out as they were.
    if (!g_lua.isTable(index))
        return false;
    // Drops what an earlier conversion may have left, so the result holds this table's values
    // only.
    out.directions.clear();
    // A copy of the table goes on top so that its place is known whatever index was given. With
    // index -1, the table itself would no longer be at -1 once a key is pushed; the copy is then
    // always at -2.
    g_lua.pushValue(index);
    // A nil key tells the traversal to start with the first entry.
    g_lua.pushNil();
    // Each round takes the key from the top and pushes the next key and its value, which puts the
    // table at -3, the key at -2 and the value at -1. At the end the key is taken and nothing is
    // pushed, so only the table copy remains.
    while (g_lua.next(-2)) {
        // The leading :: in the next line reaches the global converters. Without it, the name
        // would resolve to this function, which hides them and accepts no int. For the table {3,
        // {}, 1}, the inner table fails the conversion and the list becomes 3, 1.
        int direction = 0;
        if (::luavalue_cast(-1, direction))
            out.directions.push_back(direction);
        // Removes the value only. The key must stay on top, because the next round continues from
        // it.
        g_lua.pop();
    }
    // Takes off the table copy made before the loop, which restores the stack.
    g_lua.pop();
    // An empty table also ends here: it is a valid argument that gives an empty list.
    return true;
}

} // namespace

namespace luaapi {

// Creates the g_game table and fills it. The string in each line is the name scripts depend on, so
// a Game method can be renamed in C++ without touching scripts as long as the string stays.
void registerGame(LuaInterface& lua)
{
    // Comes first because each bind below names this table as the place for its function.
    lua.registerGlobalTable("g_game");
    // A member pointer needs an object to run on, and the last argument supplies it. Scripts
    // therefore pass only the method's own arguments, never a game object.
    lua.bindSingletonFunction("g_game", "loginWorld", &Game::loginWorld, &g_game);
    lua.bindSingletonFunction("g_game", "loginWorldWithToken", &Game::loginWorldWithToken, &g_game);
    lua.bindSingletonFunction("g_game", "cancelLogin", &Game::cancelLogin, &g_game);
    lua.bindSingletonFunction("g_game", "forceLogout", &Game::forceLogout, &g_game);
    lua.bindSingletonFunction("g_game", "safeLogout", &Game::safeLogout, &g_game);
    lua.bindSingletonFunction("g_game", "walk", &Game::walk, &g_game);
    // The lambda takes the table as a DirectionList, which brings in the converter above, and
    // passes on the plain vector. It names g_game itself, so no object pointer follows it as in
    // the neighbouring lines.
    lua.bindSingletonFunction("g_game", "autoWalk",
                              [](const DirectionList& steps, const Position& startPos, const Position& requestPos,
                                 bool flag) { g_game.autoWalk(steps.directions, startPos, requestPos, flag); });
    lua.bindSingletonFunction("g_game", "setMaxPreWalkingSteps", &Game::setMaxPreWalkingSteps, &g_game);
    lua.bindSingletonFunction("g_game", "turn", &Game::turn, &g_game);
    lua.bindSingletonFunction("g_game", "stop", &Game::stop, &g_game);
    lua.bindSingletonFunction("g_game", "look", &Game::look, &g_game);
    lua.bindSingletonFunction("g_game", "move", &Game::move, &g_game);
    lua.bindSingletonFunction("g_game", "moveRaw", &Game::moveRaw, &g_game);
    lua.bindSingletonFunction("g_game", "moveToParentContainer", &Game::moveToParentContainer, &g_game);
    lua.bindSingletonFunction("g_game", "rotate", &Game::rotate, &g_game);
    lua.bindSingletonFunction("g_game", "use", &Game::use, &g_game);
    lua.bindSingletonFunction("g_game", "useWith", &Game::useWith, &g_game);
    // Scripts say whether the extra byte is set.
    lua.bindSingletonFunction("g_game", "useInventoryItem",
                              [](int itemId, bool extra) { g_game.useInventoryItem(itemId, extra ? 1 : 0); });
    // Bound directly, unlike useInventoryItem before it, so its arguments are those of the Game
    // method with no bool turned into 1 or 0.
    lua.bindSingletonFunction("g_game", "useInventoryItemWith", &Game::useInventoryItemWith, &g_game);
    lua.bindSingletonFunction("g_game", "findItemInContainers", &Game::findItemInContainers, &g_game);
    lua.bindSingletonFunction("g_game", "findStackItemInContainers", &Game::findStackItemInContainers, &g_game);
    lua.bindSingletonFunction("g_game", "open", &Game::open, &g_game);
    lua.bindSingletonFunction("g_game", "openParent", &Game::openParent, &g_game);
    lua.bindSingletonFunction("g_game", "close", &Game::close, &g_game);
    lua.bindSingletonFunction("g_game", "refreshContainer", &Game::refreshContainer, &g_game);
    // Attacking and following each have a start and a cancel, and cancelAttackAndFollow is a third
    // entry that covers both in one call.
    lua.bindSingletonFunction("g_game", "attack", &Game::attack, &g_game);
    lua.bindSingletonFunction("g_game", "cancelAttack", &Game::cancelAttack, &g_game);
    lua.bindSingletonFunction("g_game", "follow", &Game::follow, &g_game);
    lua.bindSingletonFunction("g_game", "cancelFollow", &Game::cancelFollow, &g_game);
    lua.bindSingletonFunction("g_game", "cancelAttackAndFollow", &Game::cancelAttackAndFollow, &g_game);
    lua.bindSingletonFunction("g_game", "talk", &Game::talk, &g_game);
    lua.bindSingletonFunction("g_game", "talkChannel", &Game::talkChannel, &g_game);
    lua.bindSingletonFunction("g_game", "talkPrivate", &Game::talkPrivate, &g_game);
    // Opening a private channel, joining one from the list and opening one's own are separate
    // requests; inviting and excluding exist only for one's own channel.
    lua.bindSingletonFunction("g_game", "openPrivateChannel", &Game::openPrivateChannel, &g_game);
    lua.bindSingletonFunction("g_game", "requestChannels", &Game::requestChannels, &g_game);
    lua.bindSingletonFunction("g_game", "joinChannel", &Game::joinChannel, &g_game);
    lua.bindSingletonFunction("g_game", "leaveChannel", &Game::leaveChannel, &g_game);
    lua.bindSingletonFunction("g_game", "closeNpcChannel", &Game::closeNpcChannel, &g_game);
    lua.bindSingletonFunction("g_game", "openOwnChannel", &Game::openOwnChannel, &g_game);
    lua.bindSingletonFunction("g_game", "inviteToOwnChannel", &Game::inviteToOwnChannel, &g_game);
    lua.bindSingletonFunction("g_game", "excludeFromOwnChannel", &Game::excludeFromOwnChannel, &g_game);
    lua.bindSingletonFunction("g_game", "partyInvite", &Game::partyInvite, &g_game);
    lua.bindSingletonFunction("g_game", "partyJoin", &Game::partyJoin, &g_game);
    lua.bindSingletonFunction("g_game", "partyRevokeInvitation", &Game::partyRevokeInvitation, &g_game);
    lua.bindSingletonFunction("g_game", "partyPassLeadership", &Game::partyPassLeadership, &g_game);
    lua.bindSingletonFunction("g_game", "partyLeave", &Game::partyLeave, &g_game);
    lua.bindSingletonFunction("g_game", "partyShareExperience", &Game::partyShareExperience, &g_game);
    lua.bindSingletonFunction("g_game", "requestOutfit", &Game::requestOutfit, &g_game);
    lua.bindSingletonFunction("g_game", "changeOutfit", &Game::changeOutfit, &g_game);
    // Adding, removing and editing go through Game, while getVips further down returns a copy. To
    // change an entry, a script must call one of these; altering the returned table has no effect
    // on the game.
    lua.bindSingletonFunction("g_game", "addVip", &Game::addVip, &g_game);
    lua.bindSingletonFunction("g_game", "removeVip", &Game::removeVip, &g_game);
    lua.bindSingletonFunction("g_game", "editVip", &Game::editVip, &g_game);
    // The three fight settings have their getters a few lines down. The safe-fight getter is named
    // isSafeFight, not getSafeFight.
    lua.bindSingletonFunction("g_game", "setChaseMode", &Game::setChaseMode, &g_game);
    lua.bindSingletonFunction("g_game", "setPVPMode", &Game::setPVPMode, &g_game);
    lua.bindSingletonFunction("g_game", "setSafeFight", &Game::setSafeFight, &g_game);
    lua.bindSingletonFunction("g_game", "getChaseMode", &Game::getChaseMode, &g_game);
    lua.bindSingletonFunction("g_game", "getPVPMode", &Game::getPVPMode, &g_game);
    lua.bindSingletonFunction("g_game", "getOpenPvpSituations", &Game::getOpenPvpSituations, &g_game);
    lua.bindSingletonFunction("g_game", "isSafeFight", &Game::isSafeFight, &g_game);
    // Trading with an NPC uses buyItem, sellItem and closeNpcTrade; trading with a player uses the
    // four functions after them. The two groups share no entry.
    lua.bindSingletonFunction("g_game", "buyItem", &Game::buyItem, &g_game);
    lua.bindSingletonFunction("g_game", "sellItem", &Game::sellItem, &g_game);
    lua.bindSingletonFunction("g_game", "closeNpcTrade", &Game::closeNpcTrade, &g_game);
    lua.bindSingletonFunction("g_game", "requestTrade", &Game::requestTrade, &g_game);
    lua.bindSingletonFunction("g_game", "inspectTrade", &Game::inspectTrade, &g_game);
    lua.bindSingletonFunction("g_game", "acceptTrade", &Game::acceptTrade, &g_game);
    lua.bindSingletonFunction("g_game", "rejectTrade", &Game::rejectTrade, &g_game);
    lua.bindSingletonFunction("g_game", "reportBug", &Game::reportBug, &g_game);
    lua.bindSingletonFunction("g_game", "debugReport", &Game::debugReport, &g_game);
    lua.bindSingletonFunction("g_game", "editText", &Game::editText, &g_game);
    lua.bindSingletonFunction("g_game", "editList", &Game::editList, &g_game);
    lua.bindSingletonFunction("g_game", "requestQuestLog", &Game::requestQuestLog, &g_game);
    lua.bindSingletonFunction("g_game", "requestQuestLine", &Game::requestQuestLine, &g_game);
    lua.bindSingletonFunction("g_game", "equipItem", &Game::equipItem, &g_game);
    lua.bindSingletonFunction("g_game", "equipItemId", &Game::equipItemId, &g_game);
    lua.bindSingletonFunction("g_game", "requestItemInfo", &Game::requestItemInfo, &g_game);
    lua.bindSingletonFunction("g_game", "ping", &Game::ping, &g_game);
    // Sets the delay for pings; the measured value is read through getPing below.
    lua.bindSingletonFunction("g_game", "setPingDelay", &Game::setPingDelay, &g_game);
    lua.bindSingletonFunction("g_game", "canPerformGameAction", &Game::canPerformGameAction, &g_game);
    lua.bindSingletonFunction("g_game", "canReportBugs", &Game::canReportBugs, &g_game);
    lua.bindSingletonFunction("g_game", "isOnline", &Game::isOnline, &g_game);
    lua.bindSingletonFunction("g_game", "isLogging", &Game::isLogging, &g_game);
    lua.bindSingletonFunction("g_game", "isDead", &Game::isDead, &g_game);
    lua.bindSingletonFunction("g_game", "isSpectating", &Game::isSpectating, &g_game);
    lua.bindSingletonFunction("g_game", "isSpectatorOnly", &Game::isSpectatorOnly, &g_game);
    // Spectating has a start, a stop and a permission that can be read and set. Whether the client
    // is spectating now is a separate question, answered by isSpectating.
    lua.bindSingletonFunction("g_game", "isSpectateAllowed", &Game::isSpectateAllowed, &g_game);
    lua.bindSingletonFunction("g_game", "spectate", &Game::spectate, &g_game);
    lua.bindSingletonFunction("g_game", "stopSpectating", &Game::stopSpectating, &g_game);
    lua.bindSingletonFunction("g_game", "setSpectateAllowed", &Game::setSpectateAllowed, &g_game);
    lua.bindSingletonFunction("g_game", "isAttacking", &Game::isAttacking, &g_game);
    lua.bindSingletonFunction("g_game", "isFollowing", &Game::isFollowing, &g_game);
    lua.bindSingletonFunction("g_game", "isConnectionOk", &Game::isConnectionOk, &g_game);
    lua.bindSingletonFunction("g_game", "getPing", &Game::getPing, &g_game);
    lua.bindSingletonFunction("g_game", "getContainer", &Game::getContainer, &g_game);
    lua.bindSingletonFunction("g_game", "getContainers", &Game::getContainers, &g_game);
    // Builds a fresh map on each call, keyed by the entry's id, instead of handing out Game's own
    // records. Scripts read the values by position, so the order in the tuple is part of the
    // script interface: a new value belongs at the end, since one placed in the middle would shift
    // those after it.
    lua.bindSingletonFunction("g_game", "getVips", [] {
        // Each entry as the array of its seven values, in their declared order.
        std::map<int32_t, std::tuple<std::string, uint32_t, std::string, int32_t, bool, uint32_t, bool>> vips;
        // The loop reads each record by reference and copies seven fields. An entry with id 7,
        // name Ann and state 1 becomes key 7 with Ann first and 1 second.
        for (const auto& [id, vip] : g_game.getVips())
            vips.emplace(id, std::tuple(vip.name, vip.state, vip.text, vip.number, vip.flag, vip.value, vip.stateFlag));
        // Returned by value, so the result is a snapshot: later changes in Game do not show in it.
        // With no entries the map is empty.
        return vips;
    });
    lua.bindSingletonFunction("g_game", "getAttackingCreature", &Game::getAttackingCreature, &g_game);
    lua.bindSingletonFunction("g_game", "getFollowingCreature", &Game::getFollowingCreature, &g_game);
    lua.bindSingletonFunction("g_game", "getServerBeat", &Game::getServerBeat, &g_game);
    // Hands scripts the player object, on which the functions bound in registerLocalPlayer can be
    // called.
    lua.bindSingletonFunction("g_game", "getLocalPlayer", &Game::getLocalPlayer, &g_game);
    // Gives access to the protocol object itself, whose functions are bound in
    // registerProtocolGame.
    lua.bindSingletonFunction("g_game", "getProtocolGame", &Game::getProtocolGame, &g_game);
    lua.bindSingletonFunction("g_game", "getVelmoraVersion", &Game::getVelmoraVersion, &g_game);
    lua.bindSingletonFunction("g_game", "getSeasonVersion", &Game::getSeasonVersion, &g_game);
    lua.bindSingletonFunction("g_game", "getPatchVersion", &Game::getPatchVersion, &g_game);
    lua.bindSingletonFunction("g_game", "getDatHash", &Game::getDatHash, &g_game);
    lua.bindSingletonFunction("g_game", "getSprHash", &Game::getSprHash, &g_game);
    lua.bindSingletonFunction("g_game", "getBinHash", &Game::getBinHash, &g_game);
    lua.bindSingletonFunction("g_game", "getModHash", &Game::getModHash, &g_game);
    lua.bindSingletonFunction("g_game", "getBuildCommit", &Game::getBuildCommit, &g_game);
    lua.bindSingletonFunction("g_game", "getCharacterName", &Game::getCharacterName, &g_game);
    lua.bindSingletonFunction("g_game", "getWorldName", &Game::getWorldName, &g_game);
    lua.bindSingletonFunction("g_game", "browseField", &Game::browseField, &g_game);
    lua.bindSingletonFunction("g_game", "seekInContainer", &Game::seekInContainer, &g_game);
    lua.bindSingletonFunction("g_game", "requestInfo", &Game::requestInfo, &g_game);
    lua.bindSingletonFunction("g_game", "getItemCount", &Game::getItemCount, &g_game);
    lua.bindSingletonFunction("g_game", "setItemCount", &Game::setItemCount, &g_game);
    // Recording and playback are two groups of functions. Recording can be started, stopped,
    // finished, inspected and saved; playback, from isPlayback on, adds speed, pause and seeking.
    lua.bindSingletonFunction("g_game", "isRecording", &Game::isRecording, &g_game);
    lua.bindSingletonFunction("g_game", "finishRecording", &Game::finishRecording, &g_game);
    lua.bindSingletonFunction("g_game", "startRecording", &Game::startRecording, &g_game);
    lua.bindSingletonFunction("g_game", "stopRecording", &Game::stopRecording, &g_game);
    lua.bindSingletonFunction("g_game", "getRecordingInfo", &Game::getRecordingInfo, &g_game);
    lua.bindSingletonFunction("g_game", "saveRecordingToDisk", &Game::saveRecordingToDisk, &g_game);
    lua.bindSingletonFunction("g_game", "setRecordingPublicKey", &Game::setRecordingPublicKey, &g_game);
    lua.bindSingletonFunction("g_game", "getRecordingPublicKey", &Game::getRecordingPublicKey, &g_game);
    lua.bindSingletonFunction("g_game", "isPlayback", &Game::isPlayback, &g_game);
    lua.bindSingletonFunction("g_game", "startPlayback", &Game::startPlayback, &g_game);
    lua.bindSingletonFunction("g_game", "stopPlayback", &Game::stopPlayback, &g_game);
    lua.bindSingletonFunction("g_game", "getPlaybackSpeed", &Game::getPlaybackSpeed, &g_game);
    lua.bindSingletonFunction("g_game", "setPlaybackSpeed", &Game::setPlaybackSpeed, &g_game);
    lua.bindSingletonFunction("g_game", "isPlaybackPaused", &Game::isPlaybackPaused, &g_game);
    // Pausing and resuming are separate calls, not one toggle, so a script can ask for the state
    // it wants without testing isPlaybackPaused first.
    lua.bindSingletonFunction("g_game", "pausePlayback", &Game::pausePlayback, &g_game);
    lua.bindSingletonFunction("g_game", "resumePlayback", &Game::resumePlayback, &g_game);
    lua.bindSingletonFunction("g_game", "getPlaybackTime", &Game::getPlaybackTime, &g_game);
    lua.bindSingletonFunction("g_game", "getPlaybackPosition", &Game::getPlaybackPosition, &g_game);
    lua.bindSingletonFunction("g_game", "seekPlayback", &Game::seekPlayback, &g_game);
    // The register function writes and getCreatureAppearanceTime reads back; the object pointer
    // stands on its own line only for width.
    lua.bindSingletonFunction("g_game", "registerCreatureAppearanceTime", &Game::registerCreatureAppearanceTime,
                              &g_game);
    lua.bindSingletonFunction("g_game", "getCreatureAppearanceTime", &Game::getCreatureAppearanceTime, &g_game);
    // Outfit effects, title shaders and footprints each have an add function, an existence test
    // and a list. Only title shaders have a remove function here, so scripts cannot take back the
    // other two through this table.
    lua.bindSingletonFunction("g_game", "addOutfitEffect", &Game::addOutfitEffect, &g_game);
    // Scripts learn only whether a record of the id exists, here and for title shaders and footprints.
    lua.bindSingletonFunction("g_game", "getOutfitEffect",
                              [](uint32_t id) { return g_game.getOutfitEffect(id) != nullptr; });
    lua.bindSingletonFunction("g_game", "getOutfitEffectList", &Game::getOutfitEffectList, &g_game);
    lua.bindSingletonFunction("g_game", "addTitleShader", &Game::addTitleShader, &g_game);
    lua.bindSingletonFunction("g_game", "removeTitleShader", &Game::removeTitleShader, &g_game);
    lua.bindSingletonFunction("g_game", "getTitleShader",
                              [](uint32_t id) { return g_game.getTitleShader(id) != nullptr; });
    // Unlike getTitleShader, this is bound directly, so the method's own result goes to the script
    // and not just a yes or no.
    lua.bindSingletonFunction("g_game", "getTitleShaderProgram", &Game::getTitleShaderProgram, &g_game);
    lua.bindSingletonFunction("g_game", "getTitleShaderList", &Game::getTitleShaderList, &g_game);
    lua.bindSingletonFunction("g_game", "addFootprint", &Game::addFootprint, &g_game);
    // Game returns a pointer; comparing it with null gives true for a known id and false for an
    // unknown one, and the record itself never reaches Lua.
    lua.bindSingletonFunction("g_game", "getFootprint", [](uint32_t id) { return g_game.getFootprint(id) != nullptr; });
    lua.bindSingletonFunction("g_game", "getFootprintList", &Game::getFootprintList, &g_game);
    lua.bindSingletonFunction("g_game", "sendHardwareInformation", &Game::sendHardwareInformation, &g_game);
    // The alias functions go through Game, apart from setNameAlias, which acts on a single
    // creature.
    lua.bindSingletonFunction("g_game", "getNameAliases", &Game::getNameAliases, &g_game);
    lua.bindSingletonFunction("g_game", "hasNameAlias", &Game::hasNameAlias, &g_game);
    lua.bindSingletonFunction("g_game", "getNameAlias", &Game::getNameAlias, &g_game);
    lua.bindSingletonFunction("g_game", "addNameAlias", &Game::addNameAlias, &g_game);
    lua.bindSingletonFunction("g_game", "removeNameAlias", &Game::removeNameAlias, &g_game);
    lua.bindSingletonFunction("g_game", "clearNameAliases", &Game::clearNameAliases, &g_game);
    // The tile callback is a switch that scripts turn on or off and can query with the next
    // function.
    lua.bindSingletonFunction("g_game", "enableTileThingLuaCallback", &Game::enableTileThingLuaCallback, &g_game);
    lua.bindSingletonFunction("g_game", "isTileThingLuaCallbackEnabled", &Game::isTileThingLuaCallbackEnabled, &g_game);
}

} // namespace luaapi
