-- Playback and spectating from a script with nothing to play and no game: refusals and the idle state.

local ended = 0
function g_game.onPlaybackEnd() ended = ended + 1 end

assert(not g_game.isPlayback() and not g_game.isPlaybackPaused())
assert(g_game.getPlaybackPosition() == 0 and g_game.getPlaybackTime() == 0)

-- Names that are not a recording's are refused before anything ends.
assert(g_game.startPlayback("../config.qvml") == false)
assert(g_game.startPlayback("sub/game.velcam") == false)
assert(ended == 0 and not g_game.isPlayback())

assert(g_game.getPlaybackSpeed() == 1)
g_game.setPlaybackSpeed(0)
g_game.setPlaybackSpeed(-2)
assert(g_game.getPlaybackSpeed() == 1)
g_game.setPlaybackSpeed(2.5)
assert(g_game.getPlaybackSpeed() == 2.5)
g_game.seekPlayback(10)
assert(g_game.getPlaybackPosition() == 0)

g_game.stopPlayback()
assert(ended == 1)

-- Offline, spectating requests send nothing and change nothing.
g_game.spectate("Bob")
g_game.stopSpectating()
g_game.setSpectateAllowed(false)
assert(not g_game.isSpectating() and g_game.isSpectateAllowed())
