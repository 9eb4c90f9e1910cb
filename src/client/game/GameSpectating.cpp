#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"
#include "client/world/LocalPlayer.h"

#include "framework/lua/LuaObjectEvents.h"

namespace {

enum SpectateAction : uint8_t
{
    Watch = 0,
    StopWatching = 1,
    AllowWatchers = 2,
};

} // namespace

void Game::spectate(const std::string& name)
{
    if (m_online && m_protocolGame && m_protocolGame->isConnected() && !m_spectatorOnly && !name.empty())
        m_protocolGame->sendSpectate(Watch, name, false);
}

void Game::stopSpectating()
{
    if (m_spectating && m_protocolGame && m_protocolGame->isConnected())
        m_protocolGame->sendSpectate(StopWatching, {}, false);
}

void Game::setSpectateAllowed(bool allowed)
{
    if (canChat() && !m_spectatorOnly)
        m_protocolGame->sendSpectate(AllowWatchers, {}, allowed);
}

void Game::processSpectateStarted(uint32_t playerId, const std::string& name, int number)
{
    // What this client receives from now on is another player's game: it is not part of the recording.
    if (!m_spectating)
        stopRecording();
    if (!m_spectating || m_spectatorOnly) {
        // A spectator-only client has no identity of its own: the one it watches is what it returns to.
        if (m_localPlayer)
            m_savedPlayerId = m_localPlayer->getId();
    }
    m_spectating = true;
    clearWorldState();
    if (m_localPlayer) {
        m_localPlayer->setId(playerId);
        m_localPlayer->setName(name);
    }
    g_lua.callGlobalField("g_game", "onSpectateStarted", name, number);
}

void Game::processSpectateStopped(uint32_t playerId, const std::string& name)
{
    m_spectating = false;
    clearWorldState();
    if (m_localPlayer) {
        m_localPlayer->setId(playerId != 0 ? playerId : m_savedPlayerId);
        m_localPlayer->setName(m_characterName);
    }
    g_lua.callGlobalField("g_game", "onSpectateStopped", name);
}

void Game::processSpectateFlag(bool allowed)
{
    m_spectateAllowed = allowed;
    g_lua.callGlobalField("g_game", "onSpectateFlag", allowed);
}
