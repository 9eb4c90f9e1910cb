#pragma once

#include "client/game/GameWorldHooks.h"
#include "client/game/ShaderRecords.h"
#include "client/world/Declarations.h"

#include "framework/graphics/declarations.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <vector>

class Clock;
class Connection;
class Container;
class FileStream;
class RecordingWriter;
class Creature;
class Outfit;
class Position;
class EventDispatcher;
class LocalPlayer;
class ProtocolGame;
class ScheduledEvent;

/// An entry of the VIP list, filled by the server; `editVip` changes the four editable fields.
struct Vip
{
    std::string name;
    uint32_t state = 0;
    std::string text;
    int32_t number = 0;
    bool flag = false;
    uint32_t value = 0;
    bool stateFlag = false;
};

/// The state of one game (`g_game`): the world connection, the local player, the fight settings, the
/// ping and the connection watch. Every change the interface must see is a Lua event on the global
/// table `g_game`. Main thread only; the timed work runs as events of the given dispatcher.
class Game
{
public:
    /// Loads a picture by its resource path; the footprint images go through it.
    using TextureLoader = std::function<TexturePtr(const std::string& path)>;

    Game(const Clock& clock, EventDispatcher& dispatcher);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void init();
    void terminate();

    void setVersion(uint32_t major, uint32_t season, uint32_t patch)
    {
        m_velmoraVersion = major;
        m_seasonVersion = season;
        m_patchVersion = patch;
    }
    void setBuildCommit(std::string commit) { m_buildCommit = std::move(commit); }
    void setDatHash(std::string hash) { m_datHash = std::move(hash); }
    void setSprHash(std::string hash) { m_sprHash = std::move(hash); }
    void setBinHash(std::string hash) { m_binHash = std::move(hash); }
    void setModHash(std::string hash) { m_modHash = std::move(hash); }

    uint32_t getVelmoraVersion() const { return m_velmoraVersion; }
    uint32_t getSeasonVersion() const { return m_seasonVersion; }
    uint32_t getPatchVersion() const { return m_patchVersion; }
    const std::string& getBuildCommit() const { return m_buildCommit; }
    const std::string& getDatHash() const { return m_datHash; }
    const std::string& getSprHash() const { return m_sprHash; }
    const std::string& getBinHash() const { return m_binHash; }
    const std::string& getModHash() const { return m_modHash; }

    // Scripts' operations. Both logins throw "Unable to login into a world while already online or
    // logging." while a protocol game exists or the game is online, and refuse credentials that
    // cannot travel, in both cases before anything changes.
    void loginWorld(const std::string& account, const std::string& password, const std::string& worldName,
                    const std::string& worldHost, int worldPort, const std::string& characterName);
    void loginWorldWithToken(const std::string& token, const std::string& worldName, const std::string& worldHost,
                             int worldPort, const std::string& characterName, bool spectate);
    void cancelLogin();
    void forceLogout();
    void safeLogout();
    void ping();
    bool canPerformGameAction() const;
    void resetGameStates();
    void clearWorldState();

    // What the protocol reports.
    void processLoginError(const std::string& message);
    void processLoginAdvice(const std::string& message);
    void processLoginMessage(const std::string& message);
    void processLogin();
    void processPendingGame();
    void processEnterGame();
    void processGameStart();
    void processGameEnd();
    void processDisconnect();
    void processConnectionError(const std::error_code& error);
    void processDeath(int first, int second);
    void processPing();
    void processPingBack();

    /// The dispatcher the game's and the protocol's timed and queued work runs on.
    EventDispatcher& getDispatcher() const { return m_dispatcher; }

    int getChaseMode() const { return m_chaseMode; }
    int getPVPMode() const { return m_pvpMode; }
    bool isSafeFight() const { return m_safeFight; }

    bool isOnline() const { return m_online; }
    bool isLogging() const;
    bool isDead() const { return m_dead; }
    bool isSpectating() const { return m_spectating; }
    bool isSpectatorOnly() const { return m_spectatorOnly; }
    bool isSpectateAllowed() const { return m_spectateAllowed; }
    bool isConnectionOk() const;

    int64_t getPing() const;
    void setPingDelay(int delay) { m_pingDelay = delay; }
    int getServerBeat() const { return m_serverBeat; }
    void setServerBeat(int beat) { m_serverBeat = beat; }
    bool canReportBugs() const { return m_canReportBugs; }
    void setCanReportBugs(bool can) { m_canReportBugs = can; }
    int getOpenPvpSituations() const { return m_openPvpSituations; }
    const std::string& getCharacterName() const { return m_characterName; }
    const std::string& getWorldName() const { return m_worldName; }
    const std::shared_ptr<LocalPlayer>& getLocalPlayer() const { return m_localPlayer; }
    const std::shared_ptr<Creature>& getAttackingCreature() const { return m_attackingCreature; }
    const std::shared_ptr<Creature>& getFollowingCreature() const { return m_followingCreature; }
    bool isAttacking() const { return m_attackingCreature != nullptr; }
    bool isFollowing() const { return m_followingCreature != nullptr; }
    const std::shared_ptr<ProtocolGame>& getProtocolGame() const { return m_protocolGame; }
    const std::map<int32_t, Vip>& getVips() const { return m_vips; }
    void setMaxPreWalkingSteps(int steps) { m_maxPreWalkingSteps = steps; }
    int getMaxPreWalkingSteps() const { return m_maxPreWalkingSteps; }
    void enableTileThingLuaCallback(bool enable) { m_tileThingLuaCallback = enable; }
    bool isTileThingLuaCallbackEnabled() const { return m_tileThingLuaCallback; }

    void setTextureLoader(TextureLoader loader) { m_textureLoader = std::move(loader); }
    /// The base footprint image of a direction (0 to 3), once the game has started.
    TexturePtr getFootprintTexture(int direction) const;

    /// How often the connection is checked and after how much silence it counts as failing (ms).
    void setConnectionCheckTimes(int intervalMs, int failAfterMs);

    // Player actions. Each checks whether it may act now and otherwise does nothing at all.
    void walk(int direction, bool flag);
    void turn(int direction);
    void stop();
    void autoWalk(const std::vector<int>& directions, const Position& startPos, const Position& requestPos, bool flag);
    void look(const ThingPtr& thing, bool byCreatureId);
    void move(const ThingPtr& thing, const Position& toPos, int count);
    void moveRaw(const Position& fromPos, int thingId, int stackPos, const Position& toPos, int count);
    void moveToParentContainer(const ThingPtr& thing, int count);
    void rotate(const ThingPtr& thing);
    void use(const ThingPtr& thing);
    void useWith(const ItemPtr& item, const ThingPtr& toThing);
    void useInventoryItem(int itemId, int extra);
    void useInventoryItemWith(int itemId, const ThingPtr& toThing);
    /// The container id the server is asked to open the item under, or -1 when refused.
    int open(const ItemPtr& item, const ContainerPtr& previousContainer);
    void openParent(const ContainerPtr& container);
    void close(const ContainerPtr& container);
    void refreshContainer(const ContainerPtr& container);
    void seekInContainer(int containerId, int index);
    void attack(CreaturePtr creature);
    void follow(CreaturePtr creature);
    void cancelAttack() { attack(nullptr); }
    void cancelFollow() { follow(nullptr); }
    void cancelAttackAndFollow();
    void processAttackCancel(uint32_t sequence);
    void setAttackingCreature(const CreaturePtr& creature);
    void setFollowingCreature(const CreaturePtr& creature);
    void setChaseMode(int mode);
    void setPVPMode(int mode);
    void setSafeFight(bool on);
    void talk(const std::string& message);
    void talkChannel(int mode, int channelId, const std::string& message);
    void talkPrivate(int mode, const std::string& receiver, const std::string& message);
    void requestChannels();
    void joinChannel(int channelId);
    void leaveChannel(int channelId);
    void closeNpcChannel();
    void openOwnChannel();
    void openPrivateChannel(const std::string& receiver);
    void inviteToOwnChannel(const std::string& name);
    void excludeFromOwnChannel(const std::string& name);
    void partyInvite(int creatureId);
    void partyJoin(int creatureId);
    void partyRevokeInvitation(int creatureId);
    void partyPassLeadership(int creatureId);
    void partyLeave();
    void partyShareExperience(bool active);
    void requestOutfit();
    void changeOutfit(const Outfit& outfit);
    void addVip(const std::string& name);
    void removeVip(int playerId);
    void editVip(int playerId, const std::string& text, int number, bool flag, uint32_t value);
    void requestTrade(const ItemPtr& item, const CreaturePtr& creature);
    void inspectTrade(bool counterOffer, int index);
    void acceptTrade();
    void rejectTrade();
    void buyItem(const ItemPtr& item, int amount, bool first, bool second);
    void sellItem(const ItemPtr& item, int amount, bool flag);
    void closeNpcTrade();
    void browseField(const Position& position);
    void equipItem(const ItemPtr& item);
    void equipItemId(int itemId, int countOrSubType);
    void editText(uint32_t windowId, const std::string& text);
    void editList(uint32_t windowId, int listId, const std::string& text);
    void reportBug(int category, const std::string& comment, const Position& position);
    void debugReport(const std::string& first, const std::string& second, const std::string& third,
                     const std::string& fourth);
    void requestInfo(uint32_t first, uint8_t second);
    void requestItemInfo(const ItemPtr& item, int index);
    void requestQuestLog();
    void requestQuestLine(int questId);

    // Open containers by id; an id may hold an empty entry (see findEmptyContainerId).
    void processOpenContainer(int containerId, const ItemPtr& containerItem, const std::string& name, int capacity,
                              bool hasParent, bool isCorpse, bool isBoss, bool isReadOnly,
                              const std::vector<ItemPtr>& items, bool isUnlocked, bool hasPages, int size,
                              int firstIndex);
    void processCloseContainer(int containerId);
    void processContainerAddItem(int containerId, const ItemPtr& item, int slot);
    void processContainerUpdateItem(int containerId, int slot, const ItemPtr& item);
    void processContainerRemoveItem(int containerId, int slot, const ItemPtr& lastItem);
    ContainerPtr getContainer(int containerId) const;
    std::map<int, ContainerPtr> getContainers() const;
    /// The lowest id without a container; an entry is left under it.
    int findEmptyContainerId();
    ItemPtr findItemInContainers(uint32_t itemId, int subType, bool skipCorpses) const;
    ItemPtr findStackItemInContainers(uint32_t itemId, int count) const;

    // Server notifications: each keeps what the game keeps and raises one event on `g_game`.
    using NpcGood = std::tuple<ItemPtr, std::string, uint32_t, uint32_t, uint32_t, uint16_t>;
    /// Upper-cases every character at the start of the text or after a space.
    static std::string formatCreatureName(const std::string& name);
    void processTextMessage(int mode, const std::string& text);
    void processSpecialTextMessage(int mode, const std::string& text, const Position& position, uint8_t colour,
                                   uint32_t value);
    void processTalk(const std::string& name, uint32_t statementId, uint16_t first, uint16_t second,
                     const std::string& text1, const std::string& text2, const std::string& text3, int mode,
                     const std::string& text, int channelId, const Position& position);
    void processChannelList(const std::vector<std::tuple<int, std::string>>& channels);
    void processOpenChannel(int channelId, const std::string& name);
    void processOpenPrivateChannel(const std::string& name);
    void processOpenOwnPrivateChannel(int channelId, const std::string& name);
    void processCloseChannel(int channelId);
    void processOwnTrade(const std::string& name, const std::vector<ItemPtr>& items);
    void processCounterTrade(const std::string& name, const std::vector<ItemPtr>& items);
    void processCloseTrade();
    void processOpenNpcTrade(const std::string& name, const Outfit& outfit, uint16_t number, const std::string& text,
                             const std::vector<NpcGood>& goods);
    // The outfit window's six lists, in the order the message carries them: entries of an id and a name,
    // the first list with a byte more, the third with a flag.
    using OutfitWindowEntry = std::tuple<int, std::string>;
    using OutfitWindowEntryByte = std::tuple<int, std::string, int>;
    using OutfitWindowEntryFlag = std::tuple<int, std::string, bool>;
    /// Raised with a new creature that wears `current` and faces south, for the window to show.
    void processOpenOutfitWindow(const Outfit& current, const std::vector<OutfitWindowEntryByte>& first,
                                 const std::vector<OutfitWindowEntry>& second,
                                 const std::vector<OutfitWindowEntryFlag>& third,
                                 const std::vector<OutfitWindowEntry>& fourth,
                                 const std::vector<OutfitWindowEntry>& fifth,
                                 const std::vector<OutfitWindowEntry>& sixth);
    void processPlayerGoods(uint64_t amount, const std::vector<std::tuple<ItemPtr, int>>& goods);
    void processCloseNpcTrade();
    void processEditText(uint32_t windowId, uint32_t itemId, uint16_t number, const std::string& text,
                         const std::string& first, const std::string& second);
    void processEditList(uint32_t windowId, uint8_t listId, const std::string& text);
    void processQuestLog(const std::vector<std::tuple<int, std::string, bool>>& quests);
    void processQuestLine(int questId, const std::vector<std::tuple<std::string, std::string>>& missions);
    void processVipAdd(uint32_t playerId, const std::string& name, uint32_t state, const std::string& text,
                       int32_t number, bool flag, uint32_t value, bool stateFlag);
    void processVipStateChange(uint32_t playerId, uint32_t state, bool stateFlag);
    void processAddAutomapFlag(const Position& position, int number, const std::string& text);
    void processOpenPvpSituationsChange(int count);
    void processInventoryChange(int slot, const ItemPtr& item);
    /// The server refused the local player's step toward the direction.
    void processWalkCancel(int direction);

    // Registries that scripts fill and read back. Aliases survive the game's reset; appearance times
    // and item counts do not.
    void addNameAlias(const std::string& name, const std::string& alias) { m_nameAliases[name] = alias; }
    std::string getNameAlias(const std::string& name) const;
    bool hasNameAlias(const std::string& name) const { return m_nameAliases.contains(name); }
    void removeNameAlias(const std::string& name) { m_nameAliases.erase(name); }
    void clearNameAliases() { m_nameAliases.clear(); }
    std::vector<std::tuple<std::string, std::string>> getNameAliases() const;
    /// Forgets creatures first seen more than ten minutes ago, then keeps the first sight of this one.
    void registerCreatureAppearanceTime(uint32_t creatureId);
    /// Milliseconds of the game's clock, or 0 for a creature not seen.
    int64_t getCreatureAppearanceTime(uint32_t creatureId) const;
    void setItemCount(uint16_t itemId, uint64_t count);
    uint64_t getItemCount(uint16_t itemId) const;

    // Named shader programs of the drawing. Each add compiles and links a new program (a failure is
    // logged by the program and the record is kept all the same) and replaces a record of that id.
    // They survive the game's reset; `terminate` drops them.
    using ShaderList = std::vector<std::tuple<int32_t, std::string>>;
    void addFootprint(uint32_t id, const std::string& name, const std::string& vertexSource,
                      const std::string& fragmentSource, const std::string& textureFile);
    const Footprint* getFootprint(uint32_t id) const;
    ShaderList getFootprintList() const;
    void addOutfitEffect(uint32_t id, const std::string& name, bool composition, const std::string& vertexSource,
                         const std::string& fragmentSource, const std::string& textureFile);
    const OutfitEffect* getOutfitEffect(uint32_t id) const;
    ShaderList getOutfitEffectList() const;
    void addTitleShader(uint32_t id, const std::string& name, bool flag, const std::string& vertexSource,
                        const std::string& fragmentSource, const std::string& textureFile);
    const TitleShader* getTitleShader(uint32_t id) const;
    ShaderList getTitleShaderList() const;
    void removeTitleShader(uint32_t id) { m_titleShaders.erase(id); }
    /// The first title shader in id order whose name equals `name` ignoring case.
    const TitleShader* findTitleShader(const std::string& name) const;
    PainterShaderProgramPtr getTitleShaderProgram(const std::string& name) const;

    // Update notices and the machine's description for the server.
    /// The archive names an update notice asks for, in the order the scripts fetch them.
    static std::vector<std::string> updateArchives(uint32_t flags, int osType, bool is64Bit);
    void processUpdateNotice(uint32_t flags, bool flag);
    void sendHardwareInformation();

    // Playback of a recording through the local server on 127.0.0.1:7172 (GamePlayback.cpp).
    static constexpr uint16_t kPlaybackPort = 7172;
    /// Refuses a name that is not a recording's (logged as a failure to start) before anything changes.
    bool startPlayback(const std::string& fileName);
    /// Also ends a live game; raises "onPlaybackEnd" every time.
    void stopPlayback();
    bool isPlayback() const;
    void pausePlayback();
    void resumePlayback();
    bool isPlaybackPaused() const;
    /// Speeds of 0 or below are refused with a logged error; the speed stays.
    void setPlaybackSpeed(float speed);
    float getPlaybackSpeed() const;
    void seekPlayback(uint32_t seconds);
    /// Milliseconds, 0 when no playback runs.
    uint32_t getPlaybackPosition() const;
    /// The playback's length in seconds.
    uint32_t getPlaybackTime() const;

    // Spectating another player's game through the server (GameSpectating.cpp).
    void spectate(const std::string& name);
    void stopSpectating();
    void setSpectateAllowed(bool allowed);
    void processSpectateStarted(uint32_t playerId, const std::string& name, int number);
    void processSpectateStopped(uint32_t playerId, const std::string& name);
    void processSpectateFlag(bool allowed);

    // Recording (GameRecording.cpp): every message the server sends goes into a ".velcam" file of the
    // write directory's "recordings" folder, signed by the server on request. File names follow
    // RecordingFile::isValidName; failures are logged, never raised.
    void startRecording(const std::string& fileName, const std::string& name);
    void stopRecording();
    /// Asks the server for a last signature and stops when it arrives, or 2000 ms later.
    void finishRecording();
    bool isRecording() const { return m_recording; }
    /// Empty when the file cannot be read.
    std::map<std::string, std::string> getRecordingInfo(const std::string& fileName);
    /// Hands a complete recording to the platform's file export, which this build does not have.
    bool saveRecordingToDisk(const std::string& fileName);
    /// The server's RSA modulus as hexadecimal text; empty leaves every recording unverified.
    void setRecordingPublicKey(const std::string& key) { m_recordingPublicKey = key; }
    const std::string& getRecordingPublicKey() const { return m_recordingPublicKey; }
    /// One received message's payload, while recording.
    void recordPacket(std::string_view payload);
    void processRecordingSignature(uint32_t signedPackets, uint32_t valueA, uint32_t valueB, uint32_t loginTime,
                                   const std::string& signature);

private:
    /// Asks for a signature now and every 30 s while recording online.
    void scheduleRecordingSignatureRequest();
    /// Sends one signature request when recording and connected; true when it went out.
    bool requestRecordingSignature();
    void cancelRecordingEvents();
    /// The version, season and patch as one number, as recordings store it.
    uint32_t packedVersion() const;

    /// The three admission tests of the actions.
    bool canChat() const;
    bool canActWhileNotSpectating() const;
    void closeAllContainers();
    void checkLoginAllowed() const;
    void startProtocol(const std::string& characterName);
    void sendFightModes();
    void schedulePing();
    void checkConnection();
    void loadFootprintTextures();
    /// Releases the protocol game: disconnected first unless the caller keeps the connection.
    void dropProtocolGame(bool disconnect);

    struct Playback;
    void acceptPlaybackConnection(const std::shared_ptr<Connection>& connection);

    const Clock& m_clock;
    EventDispatcher& m_dispatcher;

    uint32_t m_velmoraVersion = 0;
    uint32_t m_seasonVersion = 0;
    uint32_t m_patchVersion = 0;
    std::string m_datHash;
    std::string m_sprHash;
    std::string m_binHash;
    std::string m_modHash;
    std::string m_buildCommit;

    std::shared_ptr<LocalPlayer> m_localPlayer;
    std::shared_ptr<Creature> m_attackingCreature;
    std::shared_ptr<Creature> m_followingCreature;
    std::shared_ptr<ProtocolGame> m_protocolGame;
    std::map<int32_t, Vip> m_vips;
    std::map<int, ContainerPtr> m_containers;
    std::map<std::string, std::string> m_nameAliases;
    std::map<uint32_t, Footprint> m_footprints;
    std::map<uint32_t, OutfitEffect> m_outfitEffects;
    std::map<uint32_t, TitleShader> m_titleShaders;
    bool m_online = false;
    bool m_dead = false;
    bool m_spectating = false;
    bool m_spectatorOnly = false;
    bool m_spectateAllowed = true;
    uint32_t m_savedPlayerId = 0;
    int32_t m_serverBeat = 50;
    int64_t m_ping = -1;
    uint32_t m_pingsSent = 0;
    uint32_t m_pingsReceived = 0;
    int64_t m_pingTimer = 0; ///< clock micros when the last ping was sent
    uint32_t m_targetSequence = 0;
    int32_t m_pingDelay = 1000; ///< ms between a ping answer and the next ping
    int32_t m_chaseMode = 0;
    int32_t m_pvpMode = 0;
    int32_t m_openPvpSituations = 0;
    bool m_safeFight = true;
    bool m_canReportBugs = false;
    std::string m_characterName;
    std::string m_worldName;
    std::shared_ptr<ScheduledEvent> m_pingEvent;
    std::shared_ptr<ScheduledEvent> m_connectionCheckEvent;
    bool m_connectionFailing = false;
    std::unordered_map<uint16_t, uint64_t> m_itemCounts;
    std::unordered_map<uint32_t, int64_t> m_creatureAppearanceTimes;
    int32_t m_maxPreWalkingSteps = 2;
    std::unordered_map<int32_t, TexturePtr> m_footprintTextures;
    bool m_tileThingLuaCallback = false;

    GameWorldHooks m_worldHooks{*this};
    TextureLoader m_textureLoader;
    int m_connectionCheckInterval = 1000; ///< ms
    int m_connectionFailAfter = 5000;     ///< ms of silence
    std::unique_ptr<Playback> m_playback;

    bool m_recording = false;
    /// Created when the recording starts; receives the bytes only when it stops.
    std::shared_ptr<FileStream> m_recordingFile;
    std::unique_ptr<RecordingWriter> m_recordingWriter;
    int64_t m_recordingStart = 0; ///< clock micros
    uint32_t m_recordingPackets = 0;
    // The latest signature the server gave for the running recording.
    uint32_t m_recordingSignedPackets = 0;
    std::string m_recordingSignature;
    uint32_t m_recordingValueA = 0;
    uint32_t m_recordingValueB = 0;
    uint32_t m_recordingLoginTime = 0;
    std::shared_ptr<ScheduledEvent> m_recordingSignatureEvent;
    std::shared_ptr<ScheduledEvent> m_recordingFinishEvent;
    std::string m_recordingPublicKey;
};

extern Game g_game;
