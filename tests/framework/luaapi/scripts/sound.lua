-- g_sounds and its channels on the null output, over the files '/short.ogg' (small enough to be
-- cached), '/long.ogg' (streamed) and '/notogg.ogg' (not an Ogg file).

assert(g_sounds.isAudioEnabled())

g_sounds.preload('/short')
local ok, err = pcall(g_sounds.preload, '/missing')
assert(not ok and err:find('missing.ogg', 1, true), err)
ok, err = pcall(g_sounds.preload, '/notogg')
assert(not ok and err:find('unknown sound file format /notogg.ogg', 1, true), err)

-- A cached file plays from a plain source, a larger one streams; a gain of 0 means full gain.
effect = g_sounds.play('/short', 0, 0)
assert(effect and effect:getClassName() == 'SoundSource')
music = g_sounds.play('/long', 0, 0.5)
assert(music and music:getClassName() == 'StreamSoundSource')

-- One channel per id: a gain set through one handle reads back through the other.
local channel = g_sounds.getChannel(3)
assert(channel:getId() == 3 and channel:isEnabled())
channel:setGain(0.25)
assert(g_sounds.getChannel(3):getGain() == 0.25)
assert(g_sounds.getChannel(3) == channel and g_sounds.getChannel(4) ~= channel)

channel:disable()
assert(not channel:isEnabled() and channel:play('/short', 0, 0) == nil)
channel:enable()
assert(channel:isEnabled())
channel:setEnabled(false)
assert(not channel:isEnabled())
channel:setEnabled(true)
channelSound = channel:play('/short', 0, 0)
assert(channelSound and channelSound:getClassName() == 'SoundSource')
channel:enqueue('/short', 0, 1)
channel:stop(0)

-- Audio off stops what plays and refuses new sounds until it is on again.
g_sounds.disableAudio()
assert(not g_sounds.isAudioEnabled() and g_sounds.play('/short', 0, 0) == nil)
g_sounds.enableAudio()
assert(g_sounds.isAudioEnabled())
g_sounds.setAudioEnabled(false)
assert(not g_sounds.isAudioEnabled())
g_sounds.setAudioEnabled(true)
assert(g_sounds.isAudioEnabled() and g_sounds.play('/short', 0, 0) ~= nil)
g_sounds.stopAll()

-- Arguments the casts refuse, and methods called without a channel.
ok, err = pcall(g_sounds.getChannel, {})
assert(not ok and err:find("attempt to cast a 'table' lua value to", 1, true), err)
ok, err = pcall(g_sounds.play, '/short', 'slow', 0)
assert(not ok and err:find("attempt to cast a 'string' lua value to", 1, true), err)
ok, err = pcall(SoundChannel.setGain, nil, 1)
assert(not ok and err:find('the passed object is nil', 1, true), err)
ok, err = pcall(SoundChannel.getId, effect)
assert(not ok and err:find('the passed object is nil', 1, true), err)
