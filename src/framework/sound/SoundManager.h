#pragma once

#include "framework/sound/declarations.h"

#include <cstdint>
#include <future>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class Clock;

/// The sound singleton (`g_sounds`): owns the OpenAL device and context, starts sounds from files,
/// keeps the sources that still sound, a cache of small decoded files and the numbered channels, and
/// drives them all from the main loop. Files to stream are opened on the worker thread; everything
/// else, every OpenAL call included, runs on the main thread. A device that cannot be opened leaves
/// the program running without sound.
class SoundManager
{
public:
    /// Decoded sizes up to this many bytes can be preloaded into the cache; larger files stream.
    static constexpr int kMaxPreloadSize = 100000;
    /// The poll works at most this often, in milliseconds of the frame clock.
    static constexpr int64_t kPollInterval = 100;

    /// Opens the default playback device and its context.
    void init();
    /// Like `init`, but on an OpenAL loopback device that renders only when `renderLoopback` asks:
    /// playing, ending and underruns then happen at exact sample counts. False when the OpenAL
    /// library has no loopback device or the format is refused.
    bool initLoopback(int sampleRate);
    /// Mixes `frames` stereo frames of the loopback device; returns them as 16-bit samples.
    std::vector<int16_t> renderLoopback(int frames);
    void terminate();
    /// The main-loop tick: hands opened files to their streams, refills and drops sources, updates the
    /// channels.
    void poll();

    /// A plain source over the cached buffer of `name` (already resolved), else a stream whose file
    /// opens on the worker thread; null on failure.
    SoundSourcePtr createSoundSource(const std::string& name);
    /// Decodes a small file into the cache. Throws stdext::exception when the file cannot be opened or
    /// is not an Ogg file.
    void preload(const std::string& name);
    /// Starts a sound; a gain of 0 means full gain. Null when audio is off or the sound cannot start.
    SoundSourcePtr play(const std::string& name, float fadeTime, float gain);
    /// Like `play` with the gain taken as it is: callers that scale a gain of their own (the channels)
    /// have already turned their caller's 0 into full gain, and 0 must then stay silent.
    SoundSourcePtr playAtGain(const std::string& name, float fadeTime, float gain);
    SoundChannelPtr getChannel(int channel);
    void stopAll();

    void setAudioEnabled(bool enabled);
    void enableAudio() { setAudioEnabled(true); }
    void disableAudio() { setAudioEnabled(false); }
    /// True with a device, a context and audio turned on.
    bool isAudioEnabled() const { return m_device && m_context && m_audioEnabled; }

    /// The name under which a sound file is looked up and opened.
    std::string resolveSoundFile(const std::string& name) const;

    /// The frame clock that paces `poll`; `g_clock` unless a test drives its own.
    void setClock(const Clock* clock);

    /// Streams whose file is still being opened.
    std::size_t pendingFileCount() const { return m_streamFiles.size(); }
    const std::vector<SoundSourcePtr>& getSources() const { return m_sources; }

private:
    bool openContext(void* device, const int* attributes);
    void makeContextCurrent() const;

    // OpenAL's device and context handles; opaque here so that no portable header sees OpenAL.
    void* m_device = nullptr;
    void* m_context = nullptr;
    std::map<StreamSoundSourcePtr, std::shared_future<SoundFilePtr>> m_streamFiles;
    std::unordered_map<std::string, SoundBufferPtr> m_buffers;
    std::vector<SoundSourcePtr> m_sources;
    bool m_audioEnabled = true;
    std::unordered_map<int, SoundChannelPtr> m_channels;
    const Clock* m_clock = nullptr;
    int64_t m_lastUpdate = 0;            ///< frame-clock milliseconds of the last working poll
    void (*m_renderSamples)() = nullptr; ///< the loopback device's render function, type-erased
};

extern SoundManager g_sounds;
