/*
 * Plays a recording by sending its records over a loopback connection to the client's own
 * ProtocolGame, so they take the same way in as live data. startPlayback builds the player, the
 * protocol and a local server; once the connection is accepted, acceptPlaybackConnection lets the
 * player feed it. stopPlayback takes all of this down, and also runs before a new start and after
 * a failed one. The shared state sits in m_playback.
 */
#include "client/game/GamePlayback.h"

#include "client/game/ProtocolGame.h"
#include "client/recording/RecordingFile.h"
#include "client/recording/RecordingVerifier.h"
#include "client/world/LocalPlayer.h"
#include "client/world/Map.h"

#include "framework/core/Logger.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/net/Connection.h"
#include "framework/net/OutputMessage.h"
#include "framework/net/Server.h"
#include "framework/resources/ResourceManager.h"
#include "framework/util/exception.h"

#include <fmt/format.h>

#include <algorithm>

namespace {

/// The recording's records and the limits of its playback: the length, and for a validly signed
/// recording the count of signed records, the length ending with the last of them.
struct PlaybackRecording
{
    std::unique_ptr<RecordingFile> file;
    uint32_t lengthSeconds = 0;
    // Stays 0 unless the signature is found valid.
    uint32_t signedLimit = 0;
};

PlaybackRecording openRecording(const std::string& fileName, const std::string& publicKey)
{
    PlaybackRecording recording;
    recording.file = std::make_unique<RecordingFile>(g_resources.readFileContents("/recordings/" + fileName));
    const RecordingHeader& header = recording.file->header();
    recording.lengthSeconds = header.seconds;
    uint32_t lastSignedTime = 0;
    if (RecordingVerifier::verify(*recording.file, publicKey, &lastSignedTime) == RecordingVerifier::kValid) {
        recording.signedLimit = header.signedPackets;
        // Milliseconds are rounded up to whole seconds, so the last signed record still fits:
        // 61001 gives 62, 61000 gives 61. The sum is done in 64 bits because adding 999 could wrap
        // a 32-bit time. The header's length wins if it is shorter.
        recording.lengthSeconds = std::min(recording.lengthSeconds, uint32_t((uint64_t(lastSignedTime) + 999) / 1000));
    }
    return recording;
}

} // namespace

bool Game::isPlayback() const
{
    return m_playback->active;
}

bool Game::startPlayback(const std::string& fileName)
{
    // A name from a script must not reach outside the recordings directory; refused before anything ends.
    try {
        RecordingFile::checkName(fileName);
    } catch (const std::exception& e) {
        g_logger.info("Failed to start the playback, reason: {}", e.what());
        return false;
    }
    try {
        // Ends a running game or playback first. It also clears the active flag and the names, so
        // it has to come before they are set below.
        stopPlayback();
        Playback& playback = *m_playback;
        playback.active = true;

        auto protocol = std::make_shared<ProtocolGame>(*this);
        protocol->setPlaybackMode(true);
        m_protocolGame = protocol;
        m_localPlayer = std::make_shared<LocalPlayer>();
        playback.output = std::make_shared<OutputMessage>();

        PlaybackRecording recording = openRecording(fileName, m_recordingPublicKey);
        const RecordingHeader& header = recording.file->header();
        playback.headerPackets = header.packets;
        m_characterName = header.name;
        m_localPlayer->setName(header.name);
        // The file's ownership passes to the player here, so what is needed from the header is
        // read beforehand.
        playback.player.start(std::move(recording.file), recording.lengthSeconds, recording.signedLimit);

        playback.server = Server::create(kPlaybackPort);
        // Throwing leads to the catch below, which clears away the protocol and player already set
        // up.
        if (!playback.server)
            stdext::throw_exception(fmt::format("the local port {} is in use", kPlaybackPort));
        playback.server->setAcceptCallback(
            [this](const ConnectionPtr& connection) { acceptPlaybackConnection(connection); });
        protocol->connect("127.0.0.1", kPlaybackPort);
        // The records go only to our own protocol's end of the loopback, never to another local process.
        playback.server->setExpectedPeer(protocol->getConnection());
        // Accepting starts last, when the callback and the expected peer are in place to deal with
        // the connection.
        playback.server->acceptNext();
        return true;
    } catch (const std::exception& e) {
        stopPlayback();
        g_logger.info("Failed to start the playback, reason: {}", e.what());
        return false;
    }
}

void Game::acceptPlaybackConnection(const ConnectionPtr& connection)
{
    Playback& playback = *m_playback;
    playback.connection = connection;
    if (!connection)
        return;
    playback.player.connect([this](std::span<const uint8_t> payload) {
        Playback& playback = *m_playback;
        // stopPlayback clears the connection, so a payload that comes after it is dropped.
        if (!playback.connection)
            return;
        // A frame of the loopback is the size and the payload: no checksum, no encryption.
        playback.output->setBuffer(payload.data(), payload.size());
        playback.output->writeMessageSize();
        playback.connection->write(playback.output->getHeaderBuffer(), playback.output->getMessageSize());
    });
}

// The player stops first, so that no more records are sent while the protocol and the server go.
// It can be called with nothing playing, and onPlaybackEnd is raised then too.
void Game::stopPlayback()
{
    Playback& playback = *m_playback;
    playback.player.stop();
    if (m_protocolGame)
        dropProtocolGame(true);
    // Moved out of the shared state before closing, so the field is already empty if closing
    // fails.
    if (ServerPtr server = std::move(playback.server)) {
        try {
            server->close();
        } catch (const std::exception& e) {
            g_logger.error("failed to close the playback server: {}", e.what());
        }
    }
    playback.connection = nullptr;
    playback.active = false;
    playback.output = nullptr;

    // Remembered before the flag is cleared, because onGameEnd is raised only for a game that was
    // online, and only after the state and the map have been reset.
    const bool wasOnline = m_online;
    m_online = false;
    m_worldName.clear();
    m_characterName.clear();
    resetGameStates();
    g_map.cleanDynamicThings();

    if (wasOnline)
        g_lua.callGlobalField("g_game", "onGameEnd");
    g_lua.callGlobalField("g_game", "onPlaybackEnd");
}

void Game::pausePlayback()
{
    m_playback->player.pause();
}

void Game::resumePlayback()
{
    m_playback->player.resume();
}

bool Game::isPlaybackPaused() const
{
    return m_playback->player.isPaused();
}

void Game::setPlaybackSpeed(float speed)
{
    m_playback->player.setSpeed(speed);
}

float Game::getPlaybackSpeed() const
{
    return m_playback->player.getSpeed();
}

void Game::seekPlayback(uint32_t seconds)
{
    if (!isPlayback())
        return;
    // A seek the player can't carry out ends the playback.
    if (!m_playback->player.seek(seconds))
        stopPlayback();
}

uint32_t Game::getPlaybackPosition() const
{
    // Reads 0 when no playback is active, whereas getPlaybackTime asks the player in either case.
    return isPlayback() ? m_playback->player.getPosition() : 0;
}

uint32_t Game::getPlaybackTime() const
{
    return m_playback->player.getLength();
}
