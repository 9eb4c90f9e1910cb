#pragma once

#include "client/game/Game.h"
#include "client/recording/RecordingPlayer.h"

#include "framework/net/declarations.h"

/// The game's playback state beside the player's clock: the local server, the connection it accepted
/// and the message every record is framed in.
struct Game::Playback
{
    explicit Playback(Game& game) : player(game.m_clock, game.m_dispatcher, [&game] { game.stopPlayback(); }) {}

    bool active = false; ///< `isPlayback`
    ServerPtr server;
    ConnectionPtr connection; ///< the server's side of the loopback connection
    OutputMessagePtr output;
    uint32_t headerPackets = 0;
    RecordingPlayer player;
};
