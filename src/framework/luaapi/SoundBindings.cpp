/*
 * Gives scripts sound playback through the global table g_sounds and through channel objects. A
 * script either plays directly on g_sounds or fetches a SoundChannel with getChannel and plays,
 * queues and sets the gain there. Sources are registered as classes too, so that they can travel
 * through Lua as objects.
 */
#include "framework/luaapi/FrameworkLuaApiSegments.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/sound/CombinedSoundSource.h"
#include "framework/sound/SoundChannel.h"
#include "framework/sound/SoundManager.h"
#include "framework/sound/SoundSource.h"
#include "framework/sound/StreamSoundSource.h"

namespace luaapi {

void registerSound(LuaInterface& lua)
{
    lua.registerGlobalTable("g_sounds");
    lua.bindSingletonFunction("g_sounds", "preload", &SoundManager::preload, &g_sounds);
    // `play`, not `playAtGain`: scripts pass a gain of 0 for full gain.
    lua.bindSingletonFunction("g_sounds", "play", &SoundManager::play, &g_sounds);
    // The way for a script to get a SoundChannel, since no create is bound for that class below.
    lua.bindSingletonFunction("g_sounds", "getChannel", &SoundManager::getChannel, &g_sounds);
    lua.bindSingletonFunction("g_sounds", "stopAll", &SoundManager::stopAll, &g_sounds);
    lua.bindSingletonFunction("g_sounds", "enableAudio", &SoundManager::enableAudio, &g_sounds);
    lua.bindSingletonFunction("g_sounds", "disableAudio", &SoundManager::disableAudio, &g_sounds);
    lua.bindSingletonFunction("g_sounds", "setAudioEnabled", &SoundManager::setAudioEnabled, &g_sounds);
    lua.bindSingletonFunction("g_sounds", "isAudioEnabled", &SoundManager::isAudioEnabled, &g_sounds);

    // Scripts only hold and pass on sources, so these classes have no names of their own.
    lua.registerClass<SoundSource>();
    // SoundSource is named as the base of both derived kinds, which keeps the C++ relation visible
    // to Lua: a combined or streamed source counts as a SoundSource as well.
    lua.registerClass<CombinedSoundSource, SoundSource>();
    lua.registerClass<StreamSoundSource, SoundSource>();

    lua.registerClass<SoundChannel>();
    // Shares its name with g_sounds.play but is a different member with its own parameters; this
    // one runs on the channel object it is called on.
    lua.bindClassMemberFunction<SoundChannel>("play", &SoundChannel::play);
    lua.bindClassMemberFunction<SoundChannel>("stop", &SoundChannel::stop);
    lua.bindClassMemberFunction<SoundChannel>("enqueue", &SoundChannel::enqueue);
    lua.bindClassMemberFunction<SoundChannel>("enable", &SoundChannel::enable);
    lua.bindClassMemberFunction<SoundChannel>("disable", &SoundChannel::disable);
    lua.bindClassMemberFunction<SoundChannel>("setGain", &SoundChannel::setGain);
    lua.bindClassMemberFunction<SoundChannel>("getGain", &SoundChannel::getGain);
    lua.bindClassMemberFunction<SoundChannel>("setEnabled", &SoundChannel::setEnabled);
    lua.bindClassMemberFunction<SoundChannel>("isEnabled", &SoundChannel::isEnabled);
    lua.bindClassMemberFunction<SoundChannel>("getId", &SoundChannel::getId);
}

} // namespace luaapi
