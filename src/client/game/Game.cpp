/*
 * Drives the life of one game session: login, entering the world, watching the connection,
 * leaving, and the final cleanup. A login checks first, resets the state, then creates the local
 * player and the protocol; processGameStart turns that into an online game and starts the timed
 * work. Incoming protocol reports change the shared members and are passed to scripts as Lua
 * events. Endings meet in processDisconnect, which runs processGameEnd for an online game before
 * it releases the protocol. resetGameStates is the common ground of startup, login, game end and
 * shutdown, so it must tolerate being called repeatedly.
 */
#include "client/game/Game.h"

#include "client/game/GamePlayback.h"
#include "client/game/ProtocolGame.h"
#include "client/recording/RecordingWriter.h"
#include "client/world/LocalPlayer.h"
#include "client/world/Map.h"

#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/net/Connection.h"
#include "framework/resources/FileStream.h"
#include "framework/util/exception.h"
#include "framework/util/string.h"

#include <algorithm>
#include <array>

Game g_game(g_clock, g_dispatcher);

namespace {

/// Raises a game-wide event: the field of that name of the global table `g_game`.
template <typename... Args> void raise(const std::string& event, const Args&... args)
{
    g_lua.callGlobalField("g_game", event, args...);
}

// Indexed by direction: 0 north, 1 east, 2 south, 3 west. Reordering the entries would put the
// wrong picture under a direction, because loadFootprintTextures uses the array index as the map
// key.
constexpr std::array<const char*, 4> kFootprintImages = {
    "/images/game/footprints/base_north.png",
    "/images/game/footprints/base_east.png",
    "/images/game/footprints/base_south.png",
    "/images/game/footprints/base_west.png",
};

std::shared_ptr<LocalPlayer> makeLocalPlayer(const std::string& name)
{
    auto player = std::make_shared<LocalPlayer>();
    player->setName(name);
    return player;
}

} // namespace

// Reads the clock while constructing, so the clock must already be usable; for g_game that happens
// before main. Work that touches the map and the world hooks waits for init().
Game::Game(const Clock& clock, EventDispatcher& dispatcher)
    : m_clock(clock), m_dispatcher(dispatcher), m_pingTimer(clock.micros()),
      m_playback(std::make_unique<Playback>(*this))
{}

// Defined here because destroying the unique_ptr members needs the complete Playback and
// RecordingWriter types, which the header only declares.
Game::~Game() = default;

void Game::init()
{
    setWorldHooks(&m_worldHooks);
    resetGameStates();
}

void Game::terminate()
{
    // A recording lives in memory until it stops: closing the client keeps what was recorded.
    stopRecording();
    // Also cancels the ping and connection check events, whose callbacks hold a raw pointer to
    // this game.
    resetGameStates();
    // Hooks that something else has installed in the meantime stay in place.
    if (worldHooks() == &m_worldHooks)
        setWorldHooks(nullptr);
    // A live connection and its protocol hold each other: closing it breaks the cycle, else both would
    // outlive the game (the player closed the client while in the world).
    if (m_protocolGame)
        dropProtocolGame(true);
    m_footprintTextures.clear();
    // The programs go while the graphics that made them still stand.
    m_footprints.clear();
    m_outfitEffects.clear();
    m_titleShaders.clear();
    if (isPlayback())
        stopPlayback();
}

void Game::resetGameStates()
{
    m_online = false;
    m_dead = false;
    m_spectating = false;
    m_spectatorOnly = false;
    m_serverBeat = 50;
    m_targetSequence = 0;
    // -1 means that no round trip has been measured yet; getPing passes it on.
    m_ping = -1;
    m_safeFight = true;
    m_canReportBugs = false;
    m_chaseMode = 0;
    m_pvpMode = 0;

    m_followingCreature = nullptr;
    m_attackingCreature = nullptr;
    m_localPlayer = nullptr;

    // Both counters must be reset together: ping() sends only while they are equal, so a leftover
    // 3 sent and 2 received would block the next game's pings.
    m_pingsSent = 0;
    m_pingsReceived = 0;
    m_itemCounts.clear();
    m_creatureAppearanceTimes.clear();

    if (m_pingEvent) {
        m_pingEvent->cancel();
        m_pingEvent = nullptr;
    }
    if (m_connectionCheckEvent) {
        m_connectionCheckEvent->cancel();
        m_connectionCheckEvent = nullptr;
    }

    m_vips.clear();
    closeAllContainers();
    // The map's start-up state is its default awareness area.
    g_map.init();
    m_footprintTextures.clear();
}

void Game::checkLoginAllowed() const
{
    if (m_protocolGame || m_online)
        stdext::throw_exception("Unable to login into a world while already online or logging.");
}

void Game::loginWorld(const std::string& account, const std::string& password, const std::string& worldName,
                      const std::string& worldHost, int worldPort, const std::string& characterName)
{
    checkLoginAllowed();
    auto protocol = std::make_shared<ProtocolGame>(*this);
    // The protocol refuses what cannot travel before anything of this game changes.
    protocol->checkCredentials(account, password, {}, characterName);

    // Must come before the player and the protocol are set, since the reset clears m_localPlayer
    // and would undo the assignment.
    resetGameStates();
    m_localPlayer = makeLocalPlayer(characterName);
    m_protocolGame = protocol;
    protocol->login(account, password, worldHost, uint16_t(worldPort), characterName);
    m_characterName = characterName;
    m_worldName = worldName;
}

void Game::loginWorldWithToken(const std::string& token, const std::string& worldName, const std::string& worldHost,
                               int worldPort, const std::string& characterName, bool spectate)
{
    checkLoginAllowed();
    auto protocol = std::make_shared<ProtocolGame>(*this);
    protocol->checkCredentials({}, {}, token, characterName);

    resetGameStates();
    if (spectate)
        stopRecording();
    // Set after the reset, which clears both flags. A spectating session also leaves
    // m_characterName empty, although the local player object still receives the name.
    m_spectating = spectate;
    m_spectatorOnly = spectate;
    m_localPlayer = makeLocalPlayer(characterName);
    m_protocolGame = protocol;
    protocol->loginWithToken(token, spectate, worldHost, uint16_t(worldPort), characterName);
    m_characterName = spectate ? std::string() : characterName;
    m_worldName = worldName;
}

// Before the game is online, processDisconnect raises no onGameEnd and just releases the protocol.
void Game::cancelLogin()
{
    if (m_protocolGame)
        m_protocolGame->sendLogout();
    processDisconnect();
}

void Game::forceLogout()
{
    if (!m_online)
        return;
    // The request goes out ahead of the logout because it needs a connection that is still up.
    requestRecordingSignature();
    m_protocolGame->sendLogout();
    processDisconnect();
}

void Game::safeLogout()
{
    if (!m_online)
        return;
    requestRecordingSignature();
    // The server ends the game by closing the connection.
    m_protocolGame->sendLogout();
}

// True from the moment a login has stored its protocol until processGameStart sets m_online.
bool Game::isLogging() const
{
    return m_protocolGame && !m_online;
}

bool Game::isConnectionOk() const
{
    return m_protocolGame && m_protocolGame->getMillisSinceLastRead() < m_connectionFailAfter;
}

int64_t Game::getPing() const
{
    if (m_ping < 0)
        return -1;
    return std::max<int64_t>(m_ping, (m_clock.micros() - m_pingTimer) / 1000);
}

// m_dead is tested besides the health because processDeath sets it without touching the health
// percentage. The player pointer is checked before its health is read.
bool Game::canPerformGameAction() const
{
    return m_online && m_localPlayer && m_localPlayer->getHealthPercent() > 0 && !m_dead && m_protocolGame &&
           m_protocolGame->isConnected() && !isPlayback() && !m_spectating;
}

void Game::processLoginError(const std::string& message)
{
    raise("onLoginError", message);
}

void Game::processLoginAdvice(const std::string& message)
{
    raise("onLoginAdvice", message);
}

void Game::processLoginMessage(const std::string& message)
{
    raise("onLoginMessage", message);
}

void Game::processLogin()
{
    raise("onLogin");
}

void Game::processPendingGame()
{
    if (m_localPlayer)
        m_localPlayer->setPending(true);
    raise("onPendingGame");
}

void Game::processEnterGame()
{
    if (m_localPlayer)
        m_localPlayer->setPending(false);
    raise("onEnterGame");
}

void Game::processGameStart()
{
    m_online = true;
    loadFootprintTextures();
    if (!m_spectating)
        sendFightModes();
    raise("onGameStart");

    schedulePing();
    if (m_connectionCheckEvent)
        m_connectionCheckEvent->cancel();
    // The previous cycle is cancelled first, so a repeated game start leaves one check running
    // instead of two.
    m_connectionCheckEvent = m_dispatcher.cycleEvent([this] { checkConnection(); }, m_connectionCheckInterval);
    scheduleRecordingSignatureRequest();
}

void Game::processGameEnd()
{
    // This event is not among those resetGameStates cancels, so it has to be stopped here.
    if (m_recordingSignatureEvent) {
        m_recordingSignatureEvent->cancel();
        m_recordingSignatureEvent = nullptr;
    }
    m_online = false;
    // Raised before the reset, so handlers can still read the local player, the character name and
    // the world name, while isOnline() is already false.
    raise("onGameEnd");
    // The reset below cancels the periodic check, so nothing later would tell the interface that
    // the warning is over.
    if (m_connectionFailing) {
        m_connectionFailing = false;
        raise("onConnectionFailing", false);
    }
    resetGameStates();
    m_worldName.clear();
    m_characterName.clear();
    g_map.cleanDynamicThings();
}

void Game::processDisconnect()
{
    if (m_online)
        processGameEnd();
    if (m_protocolGame)
        dropProtocolGame(true);
    // Needed for a spectator login that ends before the game starts: processGameEnd, and with it
    // the reset, is then skipped.
    m_spectating = false;
    m_spectatorOnly = false;
}

void Game::processConnectionError(const std::error_code& error)
{
    // Once the protocol has been released there is nothing left to end, so a late error is
    // ignored.
    if (!m_protocolGame)
        return;
    // A peer that closes the stream ends the game without an error of its own.
    if (!Connection::isEndOfStream(error))
        raise("onConnectionError", error.message(), error.value());
    processDisconnect();
}

void Game::processDeath(int first, int second)
{
    m_dead = true;
    if (m_localPlayer)
        m_localPlayer->stopWalk();
    raise("onDeath", first, second);
}

void Game::ping()
{
    // At most one ping is unanswered at a time: with 5 sent and 4 received nothing goes out. The
    // next one is scheduled by processPingBack.
    if (!m_protocolGame || !m_protocolGame->isConnected() || m_pingsReceived != m_pingsSent)
        return;
    m_protocolGame->sendPing();
    ++m_pingsSent;
    m_pingTimer = m_clock.micros();
}

// Answers a ping the server started; the counters belong to the game's own pings and stay
// untouched.
void Game::processPing()
{
    raise("onPing");
    if (m_protocolGame)
        m_protocolGame->sendPingBack();
}

void Game::processPingBack()
{
    ++m_pingsReceived;
    // The round trip is measured only when this answer settles the latest ping. With 5 sent, the
    // fifth answer arriving 42,700 microseconds after the send gives 42 ms.
    if (m_pingsReceived == m_pingsSent)
        m_ping = (m_clock.micros() - m_pingTimer) / 1000;
    else if (!isPlayback())
        g_logger.error("got an invalid ping from server");
    raise("onPingBack", m_ping);
    schedulePing();
}

void Game::schedulePing()
{
    // Replacing the pending event keeps a single ping timer, whether the call comes from the game
    // start or from an answer.
    if (m_pingEvent)
        m_pingEvent->cancel();
    m_pingEvent = m_dispatcher.scheduleEvent([this] { ping(); }, m_pingDelay);
}

void Game::checkConnection()
{
    // No connection at all reads as -1: counted as fresh, like the connection's own answer.
    const bool ok = m_protocolGame && m_protocolGame->getMillisSinceLastRead() < m_connectionFailAfter;
    // Raises only on a change. With the default limit, 4999 ms of silence is fine and 5000 ms is
    // failing: the first check to see that raises true, later ones return here, and the first
    // check after new data raises false.
    if (ok == !m_connectionFailing)
        return;
    m_connectionFailing = !ok;
    raise("onConnectionFailing", m_connectionFailing);
}

void Game::setConnectionCheckTimes(int intervalMs, int failAfterMs)
{
    m_connectionCheckInterval = intervalMs;
    m_connectionFailAfter = failAfterMs;
}

void Game::sendFightModes()
{
    if (m_protocolGame)
        m_protocolGame->sendChangeFightModes(uint8_t(m_chaseMode), m_safeFight, uint8_t(m_pvpMode));
}

void Game::loadFootprintTextures()
{
    // Without a loader the map stays empty and getFootprintTexture returns null for every
    // direction.
    if (!m_textureLoader)
        return;
    for (int direction = 0; direction < int(kFootprintImages.size()); ++direction)
        m_footprintTextures[direction] = m_textureLoader(kFootprintImages[size_t(direction)]);
}

TexturePtr Game::getFootprintTexture(int direction) const
{
    const auto it = m_footprintTextures.find(direction);
    return it != m_footprintTextures.end() ? it->second : nullptr;
}

// Drops what belongs to the current surroundings but, unlike resetGameStates, keeps the session:
// the connection, local player, online flag, VIP list and timers remain.
void Game::clearWorldState()
{
    // The attack square arrives with the creature attachments.
    m_attackingCreature = nullptr;
    m_followingCreature = nullptr;
    m_itemCounts.clear();
    m_creatureAppearanceTimes.clear();
    if (m_localPlayer)
        m_localPlayer->stopAutoWalk();
    g_map.cleanDynamicThings();
}

void Game::dropProtocolGame(bool disconnect)
{
    // The member is emptied before the protocol is detached and closed, so a nested
    // processDisconnect finds nothing to release again. The local pointer keeps the object alive
    // until this method returns.
    ProtocolGamePtr protocol = std::move(m_protocolGame);
    m_protocolGame = nullptr;
    protocol->detachFromGame();
    if (!disconnect)
        return;
    // A failed close is logged and not passed on, so the callers can finish their own cleanup.
    try {
        protocol->disconnect();
    } catch (const std::exception& e) {
        g_logger.error("failed to close the game connection: {}", e.what());
    }
}
