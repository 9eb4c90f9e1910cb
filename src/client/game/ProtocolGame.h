#pragma once

#include "framework/net/Protocol.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Creature;
class Game;
class Item;
class LocalPlayer;
class Outfit;
class Position;
class StaticText;
class Thing;

/// The protocol of one connection to the game server: the challenge and the login packet, the entry
/// of every received message (first-message check, parse dispatcher) and one send function per
/// client request. The game makes a new one for every login and drops it when the game ends.
class ProtocolGame : public Protocol
{
public:
    /// Every handler reports to `game`; scripts' `ProtocolGame.create` and the game's own logins use `g_game`.
    explicit ProtocolGame(Game& game);
    ~ProtocolGame() override;

    /// Refuses (stdext::exception, before anything is stored or connected) credentials and names that
    /// cannot travel: the RSA block's fields must fit the key and the packet the message.
    void login(const std::string& accountName, const std::string& accountPassword, const std::string& host,
               uint16_t port, const std::string& characterName);
    void loginWithToken(const std::string& token, bool spectate, const std::string& host, uint16_t port,
                        const std::string& characterName);

    /// Throws, naming no credential, when the RSA block's fields would not fit the key or the login
    /// packet the message.
    void checkCredentials(const std::string& account, const std::string& password, const std::string& token,
                          const std::string& characterName) const;

    /// The answer to the challenge; the credentials are wiped once the block is encrypted.
    void sendLoginPacket(uint32_t challengeTimestamp, uint8_t challengeRandom);

    /// Walks the records of one server message; a structural error drops the rest of it, and so does
    /// a handler that ends the game this protocol serves.
    void parseMessage(const InputMessagePtr& msg);
    /// The game let go of this protocol (a logout, the end of a playback): what it still reads belongs
    /// to no game.
    void detachFromGame() { m_detached = true; }

    /// The program-wide set of opcodes that scripts may claim through "onOpcode".
    static void setLuaOpcode(uint16_t opcode, bool enabled);
    static bool isLuaOpcode(uint16_t opcode);

    bool isGameInitialized() const { return m_gameInitialized; }
    bool isMapKnown() const { return m_mapKnown; }
    void setMapKnown(bool known) { m_mapKnown = known; }
    bool isPlaybackMode() const { return m_playbackMode; }
    void setPlaybackMode(bool playback) { m_playbackMode = playback; }
    const std::string& getCharacterName() const { return m_characterName; }
    /// The player the creature records recognise; taken from the game when the connection opens.
    void setLocalPlayer(const std::shared_ptr<LocalPlayer>& player) { m_localPlayer = player; }

    // Readers of the world's structures; scripts' "onOpcode" handlers use them too. Content errors
    // (an unknown creature or thing) are logged and the structure is still read to its end, so the
    // message stays in step; structural errors throw.
    Position getPosition(const InputMessagePtr& msg);
    Outfit getOutfit(const InputMessagePtr& msg);
    /// `id` 0 reads the id from the message.
    std::shared_ptr<Item> getItem(const InputMessagePtr& msg, int id = 0);
    std::shared_ptr<Item> getMapItem(const InputMessagePtr& msg, int id = 0);
    std::shared_ptr<Item> getInventoryItem(const InputMessagePtr& msg, int id = 0);
    std::shared_ptr<StaticText> getStaticText(const InputMessagePtr& msg);
    /// `form` 0 reads the form (0x61 new, 0x62 known, 0x63 turn) from the message.
    std::shared_ptr<Creature> getCreature(const InputMessagePtr& msg, int form = 0);
    std::shared_ptr<Thing> getThing(const InputMessagePtr& msg);
    std::shared_ptr<Thing> getThingByPositionOrId(const InputMessagePtr& msg);
    /// Answers the count of empty squares that follow the tile.
    int setTileDescription(const InputMessagePtr& msg, const Position& position);
    /// Answers the empty squares still to skip after the floor.
    int setFloorDescription(const InputMessagePtr& msg, int x, int y, int z, int width, int height, int offset,
                            int skip);
    void setMapDescription(const InputMessagePtr& msg, int x, int y, int z, int width, int height);

    // Client requests: make the message, write the opcode and fields, send. Things are addressed by
    // the (position, thing id, stack position) triple that the game fills in.
    static OutputMessagePtr createMessage();
    static void addPosition(const OutputMessagePtr& msg, const Position& position);
    /// `addPosition` as scripts call it, on a protocol object.
    void writePosition(const OutputMessagePtr& msg, const Position& position) const { addPosition(msg, position); }

    void sendLogout();
    void sendPing();
    void sendPingBack();
    void sendRequestInfo(uint32_t first, uint8_t second);
    void sendHardwareInformation(const std::string& first, const std::string& second, const std::string& third,
                                 const std::string& fourth, uint8_t fifth, uint8_t sixth);
    void sendMapRefreshRequest();
    /// `steps` are directions; each goes out as its step code (0 for anything but the eight).
    void sendAutoWalk(const Position& destination, bool flag, const std::vector<int>& steps);
    /// The walk and turn opcodes are the direction; a direction without one sends nothing.
    void sendWalk(int direction);
    void sendWalkDir0() { sendWalk(0); }
    void sendWalkDir1() { sendWalk(1); }
    void sendWalkDir2() { sendWalk(2); }
    void sendWalkDir3() { sendWalk(3); }
    void sendWalkDir4() { sendWalk(4); }
    void sendWalkDir5() { sendWalk(5); }
    void sendWalkDir6() { sendWalk(6); }
    void sendWalkDir7() { sendWalk(7); }
    void sendStop();
    void sendTurn(int direction);
    void sendTurnDir0() { sendTurn(0); }
    void sendTurnDir1() { sendTurn(1); }
    void sendTurnDir2() { sendTurn(2); }
    void sendTurnDir3() { sendTurn(3); }
    void sendEquipItem(uint16_t itemId, uint8_t countOrSubType);
    void sendMove(const Position& from, uint16_t thingId, uint8_t stackPos, const Position& to, uint32_t count);
    void sendBuyItem(uint16_t itemId, uint32_t countOrSubType, uint32_t amount, bool first, bool second);
    void sendSellItem(uint16_t itemId, uint32_t subType, uint16_t amount, bool flag);
    void sendCloseNpcTrade();
    void sendRequestTrade(const Position& position, uint16_t thingId, uint8_t stackPos, uint32_t creatureId);
    void sendInspectTrade(uint8_t first, uint8_t second);
    void sendAcceptTrade();
    void sendRejectTrade();
    void sendUseItem(const Position& position, uint16_t thingId, uint8_t stackPos, uint8_t containerId, uint8_t extra);
    void sendUseItemWith(const Position& position, uint16_t thingId, uint8_t stackPos, const Position& toPosition,
                         uint16_t toThingId, uint8_t toStackPos);
    void sendUseOnCreature(const Position& position, uint16_t thingId, uint8_t stackPos, uint32_t creatureId);
    void sendRotate(const Position& position, uint16_t thingId, uint8_t stackPos);
    void sendClose(uint8_t containerId);
    void sendOpenParentContainer(uint8_t containerId);
    void sendEditText(uint32_t windowId, const std::string& text);
    void sendEditList(uint8_t listId, uint32_t windowId, const std::string& text);
    void sendLook(const Position& position, uint16_t thingId, uint8_t stackPos);
    void sendLookCreature(uint32_t creatureId);
    /// Empty messages go nowhere; longer than 255 bytes logs "message too large" and sends nothing.
    void sendTalk(uint8_t mode, uint16_t channelId, const std::string& receiver, const std::string& message);
    void sendRequestChannels();
    void sendJoinChannel(uint16_t channelId);
    void sendLeaveChannel(uint16_t channelId);
    void sendOpenPrivateChannel(const std::string& receiver);
    void sendCloseNpcChannel();
    void sendChangeFightModes(uint8_t chaseMode, bool safeFight, uint8_t pvpMode);
    void sendAttack(uint32_t creatureId, uint32_t sequence);
    void sendFollow(uint32_t creatureId, uint32_t sequence);
    void sendPartyInvite(uint32_t creatureId);
    void sendPartyJoin(uint32_t creatureId);
    void sendPartyRevokeInvitation(uint32_t creatureId);
    void sendPartyPassLeadership(uint32_t creatureId);
    void sendPartyLeave();
    void sendPartyShareExperience(bool active);
    /// Action 0 names the player to watch, 2 carries the allowed flag, 1 nothing more.
    void sendSpectate(uint8_t action, const std::string& name, bool allowed);
    void sendOpenOwnChannel();
    void sendInviteToOwnChannel(const std::string& name);
    void sendExcludeFromOwnChannel(const std::string& name);
    void sendCancelAttackAndFollow();
    void sendRefreshContainer(uint8_t containerId);
    void sendBrowseField(const Position& position);
    void sendSeekInContainer(uint8_t containerId, uint16_t index);
    void sendRequestOutfit();
    void sendChangeOutfit(const Outfit& outfit);
    void sendAddVip(const std::string& name);
    void sendRemoveVip(uint32_t playerId);
    /// `value` travels as one byte, as the VIP list message brought it.
    void sendEditVip(uint32_t playerId, const std::string& description, uint32_t icon, bool flag, uint8_t value);
    /// Category 0 ends with the position; any other ends after the comment.
    void sendReportBug(uint8_t category, const std::string& comment, const Position& position);
    void sendDebugReport(const std::string& first, const std::string& second, const std::string& third,
                         const std::string& fourth);
    void sendRequestQuestLog();
    void sendRequestQuestLine(uint16_t questId);
    void sendRecordingSignatureRequest();
    void sendRequestItemInfo(uint8_t subType, uint16_t itemId, uint8_t index);

protected:
    void onConnect() override;
    void onRecv(const InputMessagePtr& message) override;
    void onError(const std::error_code& error) override;

private:
    void storeLogin(const std::string& accountName, const std::string& accountPassword, const std::string& token,
                    bool spectate, const std::string& characterName);
    void wipeCredentials();

    // Built-in handlers of the login sequence and the keep-alive, one per record.
    void parseBuiltIn(const InputMessagePtr& msg, uint16_t opcode);
    void parseEnterGame();
    void parseLogin(const InputMessagePtr& msg);
    void parseChallenge(const InputMessagePtr& msg);
    void parseDeath(const InputMessagePtr& msg);
    void parseRecordingSignature(const InputMessagePtr& msg);
    // Containers, trade, items, talk, channels, texts and the social messages.
    void parseOpenContainer(const InputMessagePtr& msg);
    void parseCloseContainer(const InputMessagePtr& msg);
    void parseContainerAddItem(const InputMessagePtr& msg);
    void parseContainerUpdateItem(const InputMessagePtr& msg);
    void parseContainerRemoveItem(const InputMessagePtr& msg);
    void parseOpenNpcTrade(const InputMessagePtr& msg);
    void parsePlayerGoods(const InputMessagePtr& msg);
    void parseTradeOffer(const InputMessagePtr& msg, bool own);
    void parseEditText(const InputMessagePtr& msg);
    void parseEditList(const InputMessagePtr& msg);
    void parseItemInfo(const InputMessagePtr& msg);
    void parseTalk(const InputMessagePtr& msg);
    void parseChannelList(const InputMessagePtr& msg);
    void parseOpenChannel(const InputMessagePtr& msg);
    void parseOpenPrivateChannel(const InputMessagePtr& msg);
    void parseOpenOwnPrivateChannel(const InputMessagePtr& msg);
    void parseCloseChannel(const InputMessagePtr& msg);
    void parseTextMessage(const InputMessagePtr& msg);
    void parseOpenPvpSituations(const InputMessagePtr& msg);
    void parseVipAdd(const InputMessagePtr& msg);
    void parseVipState(const InputMessagePtr& msg);
    void parseVipLogout(const InputMessagePtr& msg);
    void parseAutomapFlag(const InputMessagePtr& msg);
    void parseQuestLog(const InputMessagePtr& msg);
    void parseQuestLine(const InputMessagePtr& msg);
    void parseChannelEvent(const InputMessagePtr& msg);
    void parseStringList(const InputMessagePtr& msg);
    /// 0xFD: spectating started, refused or stopped, the watcher count and the spectate flags.
    void parseSpectate(const InputMessagePtr& msg);
    /// The player's own state: item counts, inventory, statistics, skills, cooldowns, walk lock.
    void parsePlayerMessage(const InputMessagePtr& msg, uint16_t opcode);
    void parsePlayerStats(const InputMessagePtr& msg);
    void parseOpenOutfitWindow(const InputMessagePtr& msg);
    // Handlers of the world's messages: map, things, effects and creatures.
    void parseWorldMessage(const InputMessagePtr& msg, uint16_t opcode);
    void parseMapDescription(const InputMessagePtr& msg);
    void parseMapSlice(const InputMessagePtr& msg, uint16_t opcode);
    void parseFloorChangeUp(const InputMessagePtr& msg);
    void parseFloorChangeDown(const InputMessagePtr& msg);
    void parseTileTransform(const InputMessagePtr& msg);
    void parseTileRemove(const InputMessagePtr& msg);
    void parseCreatureMove(const InputMessagePtr& msg);
    void parseMagicEffect(const InputMessagePtr& msg);
    void parseAnimatedText(const InputMessagePtr& msg);
    void parseMissile(const InputMessagePtr& msg);
    void parseFootprint(const InputMessagePtr& msg);
    void parseCreatureMessage(const InputMessagePtr& msg, uint16_t opcode);
    /// "onOpcode" of a script; true when the script claimed the record.
    bool claimedByScript(uint16_t opcode, const InputMessagePtr& msg);

    Game& m_game;
    bool m_gameInitialized = false;
    bool m_mapKnown = false;
    bool m_firstRecv = true;
    bool m_playbackMode = false;
    bool m_detached = false;
    std::string m_accountName;
    std::string m_accountPassword;
    std::string m_characterName;
    std::string m_loginToken;
    bool m_spectate = false;
    std::shared_ptr<LocalPlayer> m_localPlayer;

    static std::array<uint64_t, 1024> s_luaOpcodes;
};

using ProtocolGamePtr = std::shared_ptr<ProtocolGame>;
