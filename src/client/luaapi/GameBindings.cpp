#include "client/luaapi/ClientLuaApiSegments.h"

#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"
#include "client/luaapi/GameLuaValues.h"
#include "client/world/Creature.h"
#include "client/world/Item.h"
#include "client/world/LocalPlayer.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"

#include <map>
#include <tuple>

namespace luaapi {

void registerGame(LuaInterface& lua)
{
    lua.registerGlobalTable("g_game");
    lua.bindSingletonFunction("g_game", "loginWorld", &Game::loginWorld, &g_game);
    lua.bindSingletonFunction("g_game", "loginWorldWithToken", &Game::loginWorldWithToken, &g_game);
    lua.bindSingletonFunction("g_game", "cancelLogin", &Game::cancelLogin, &g_game);
    lua.bindSingletonFunction("g_game", "forceLogout", &Game::forceLogout, &g_game);
    lua.bindSingletonFunction("g_game", "safeLogout", &Game::safeLogout, &g_game);
    // Not built yet: walk, autoWalk.
    lua.bindSingletonFunction("g_game", "setMaxPreWalkingSteps", &Game::setMaxPreWalkingSteps, &g_game);
    // Not built yet: turn, stop, look, move, moveRaw, moveToParentContainer, rotate, use, useWith,
    // useInventoryItem, useInventoryItemWith, findItemInContainers, findStackItemInContainers, open,
    // openParent, close, refreshContainer, attack, cancelAttack, follow, cancelFollow, cancelAttackAndFollow,
    // talk, talkChannel, talkPrivate, openPrivateChannel, requestChannels, joinChannel, leaveChannel,
    // closeNpcChannel, openOwnChannel, inviteToOwnChannel, excludeFromOwnChannel, partyInvite, partyJoin,
    // partyRevokeInvitation, partyPassLeadership, partyLeave, partyShareExperience, requestOutfit,
    // changeOutfit, addVip, removeVip, editVip, setChaseMode, setPVPMode, setSafeFight.
    lua.bindSingletonFunction("g_game", "getChaseMode", &Game::getChaseMode, &g_game);
    lua.bindSingletonFunction("g_game", "getPVPMode", &Game::getPVPMode, &g_game);
    lua.bindSingletonFunction("g_game", "getOpenPvpSituations", &Game::getOpenPvpSituations, &g_game);
    lua.bindSingletonFunction("g_game", "isSafeFight", &Game::isSafeFight, &g_game);
    // Not built yet: buyItem, sellItem, closeNpcTrade, requestTrade, inspectTrade, acceptTrade, rejectTrade,
    // reportBug, debugReport, editText, editList, requestQuestLog, requestQuestLine, equipItem, equipItemId,
    // requestItemInfo.
    lua.bindSingletonFunction("g_game", "ping", &Game::ping, &g_game);
    lua.bindSingletonFunction("g_game", "setPingDelay", &Game::setPingDelay, &g_game);
    lua.bindSingletonFunction("g_game", "canPerformGameAction", &Game::canPerformGameAction, &g_game);
    lua.bindSingletonFunction("g_game", "canReportBugs", &Game::canReportBugs, &g_game);
    lua.bindSingletonFunction("g_game", "isOnline", &Game::isOnline, &g_game);
    lua.bindSingletonFunction("g_game", "isLogging", &Game::isLogging, &g_game);
    lua.bindSingletonFunction("g_game", "isDead", &Game::isDead, &g_game);
    lua.bindSingletonFunction("g_game", "isSpectating", &Game::isSpectating, &g_game);
    lua.bindSingletonFunction("g_game", "isSpectatorOnly", &Game::isSpectatorOnly, &g_game);
    lua.bindSingletonFunction("g_game", "isSpectateAllowed", &Game::isSpectateAllowed, &g_game);
    lua.bindSingletonFunction("g_game", "isAttacking", &Game::isAttacking, &g_game);
    lua.bindSingletonFunction("g_game", "isFollowing", &Game::isFollowing, &g_game);
    lua.bindSingletonFunction("g_game", "isConnectionOk", &Game::isConnectionOk, &g_game);
    lua.bindSingletonFunction("g_game", "getPing", &Game::getPing, &g_game);
    // Not built yet: getContainer, getContainers.
    lua.bindSingletonFunction("g_game", "getVips", [] {
        // Each entry as the array of its seven values, in their declared order.
        std::map<int32_t, std::tuple<std::string, uint32_t, std::string, int32_t, bool, uint32_t, bool>> vips;
        for (const auto& [id, vip] : g_game.getVips())
            vips.emplace(id, std::tuple(vip.name, vip.state, vip.text, vip.number, vip.flag, vip.value, vip.stateFlag));
        return vips;
    });
    lua.bindSingletonFunction("g_game", "getAttackingCreature", &Game::getAttackingCreature, &g_game);
    lua.bindSingletonFunction("g_game", "getFollowingCreature", &Game::getFollowingCreature, &g_game);
    lua.bindSingletonFunction("g_game", "getServerBeat", &Game::getServerBeat, &g_game);
    lua.bindSingletonFunction("g_game", "getLocalPlayer", &Game::getLocalPlayer, &g_game);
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
    // Not built yet: browseField, seekInContainer, requestInfo, getItemCount, setItemCount.
    lua.bindSingletonFunction("g_game", "isRecording", &Game::isRecording, &g_game);
    // Not built yet: registerCreatureAppearanceTime, getCreatureAppearanceTime,
    // addOutfitEffect, getOutfitEffect, getOutfitEffectList, addTitleShader, removeTitleShader,
    // getTitleShader, getTitleShaderProgram, getTitleShaderList, addFootprint, getFootprint,
    // getFootprintList, sendHardwareInformation, getNameAliases, hasNameAlias, getNameAlias, addNameAlias,
    // removeNameAlias, clearNameAliases.
    lua.bindSingletonFunction("g_game", "enableTileThingLuaCallback", &Game::enableTileThingLuaCallback, &g_game);
    lua.bindSingletonFunction("g_game", "isTileThingLuaCallbackEnabled", &Game::isTileThingLuaCallbackEnabled, &g_game);
    lua.bindSingletonFunction("g_game", "startRecording", &Game::startRecording, &g_game);
    lua.bindSingletonFunction("g_game", "stopRecording", &Game::stopRecording, &g_game);
    lua.bindSingletonFunction("g_game", "finishRecording", &Game::finishRecording, &g_game);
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
    lua.bindSingletonFunction("g_game", "pausePlayback", &Game::pausePlayback, &g_game);
    lua.bindSingletonFunction("g_game", "resumePlayback", &Game::resumePlayback, &g_game);
    lua.bindSingletonFunction("g_game", "getPlaybackTime", &Game::getPlaybackTime, &g_game);
    lua.bindSingletonFunction("g_game", "getPlaybackPosition", &Game::getPlaybackPosition, &g_game);
    lua.bindSingletonFunction("g_game", "seekPlayback", &Game::seekPlayback, &g_game);
    lua.bindSingletonFunction("g_game", "spectate", &Game::spectate, &g_game);
    lua.bindSingletonFunction("g_game", "stopSpectating", &Game::stopSpectating, &g_game);
    lua.bindSingletonFunction("g_game", "setSpectateAllowed", &Game::setSpectateAllowed, &g_game);
}

} // namespace luaapi
