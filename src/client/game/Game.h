#pragma once

#include "client/game/GameWorldHooks.h"

#include "framework/graphics/declarations.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>

class Clock;
class Creature;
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

    /// Upper-cases the first letter of every word (after the start or a space) of a name.
    static std::string formatCreatureName(const std::string& name);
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
    /// Recording and playback keep their state here once they exist; until then neither runs.
    bool isRecording() const { return false; }
    bool isPlayingBack() const { return false; }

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

private:
    void checkLoginAllowed() const;
    void startProtocol(const std::string& characterName);
    void sendFightModes();
    void schedulePing();
    void checkConnection();
    void loadFootprintTextures();
    /// Releases the protocol game: disconnected first unless the caller keeps the connection.
    void dropProtocolGame(bool disconnect);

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
};

extern Game g_game;
