/*
 * Runs sound playback around one OpenAL device and context. Starting a sound resolves its name and
 * makes a source, either over a buffer cached by an earlier preload or as a stream whose file a
 * worker opens while its future waits in a map. The poll carries on from there: it hands finished
 * files to their streams, updates and drops sources, then lets the channels start their next
 * entries. Nothing sounds until a device and context have been opened, and shutdown lets go of
 * sources and buffers before the context they belong to.
 */
#include "framework/sound/SoundManager.h"

#include "framework/core/AsyncDispatcher.h"
#include "framework/core/Clock.h"
#include "framework/core/Logger.h"
#include "framework/resources/ResourceManager.h"
#include "framework/sound/ALError.h"
#include "framework/sound/SoundBuffer.h"
#include "framework/sound/SoundChannel.h"
#include "framework/sound/SoundFile.h"
#include "framework/sound/StreamSoundSource.h"

#include <AL/alext.h>
#include <chrono>

SoundManager g_sounds;

namespace {

ALCdevice* device(void* handle)
{
    return static_cast<ALCdevice*>(handle);
}

ALCcontext* context(void* handle)
{
    return static_cast<ALCcontext*>(handle);
}

/// How long `terminate` waits for files still being opened. A load queued behind a worker that has
/// already stopped never finishes, and shutting down must not hang on it; the load holds nothing of
/// the manager, so it can be let go.
constexpr auto kPendingLoadWait = std::chrono::seconds(1);

} // namespace

void SoundManager::init()
{
    ALCdevice* opened = alcOpenDevice(nullptr);
    if (!opened) {
        g_logger.error("unable to open audio device");
        return;
    }
    // Kept even if no context can be created: `isAudioEnabled` then answers false, and `terminate`
    // still closes the device.
    m_device = opened;
    openContext(opened, nullptr);
}

bool SoundManager::initLoopback(int sampleRate)
{
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        g_logger.error("unable to open audio device: no loopback device");
        return false;
    }
    const auto openLoopback =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    const auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* opened = openLoopback && render ? openLoopback(nullptr) : nullptr;
    if (!opened) {
        g_logger.error("unable to open audio device");
        return false;
    }
    m_device = opened;
    // Pairs of attribute and value, ended by 0. They ask for 16-bit stereo, the layout for which
    // `renderLoopback` sizes its vector.
    const ALCint attributes[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY, sampleRate, 0};
    if (!openContext(opened, attributes))
        return false;
    m_renderSamples = reinterpret_cast<void (*)()>(render);
    return true;
}

std::vector<int16_t> SoundManager::renderLoopback(int frames)
{
    // Two samples per frame, zero-filled: 480 frames give 960 values, which stay silent when there
    // is no loopback device. A negative count gives an empty vector.
    std::vector<int16_t> samples(std::size_t(std::max(frames, 0)) * 2);
    if (m_renderSamples && m_device && frames > 0)
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(m_renderSamples)(device(m_device), samples.data(), frames);
    return samples;
}

bool SoundManager::openContext(void* openedDevice, const int* attributes)
{
    ALCcontext* created = alcCreateContext(device(openedDevice), attributes);
    if (!created) {
        g_logger.error("unable to create audio context: {}", alcErrorText(device(openedDevice)));
        return false;
    }
    // Stored before it is made current, so that `terminate` destroys it even when the next step
    // fails.
    m_context = created;
    if (alcMakeContextCurrent(created) != ALC_TRUE) {
        g_logger.error("unable to make context current: {}", alcErrorText(device(openedDevice)));
        return false;
    }
    return true;
}

void SoundManager::makeContextCurrent() const
{
    if (m_context)
        alcMakeContextCurrent(context(m_context));
}

void SoundManager::terminate()
{
    makeContextCurrent();

    // One deadline shared by all pending loads: ten stuck files cost one second together, not ten.
    const auto deadline = std::chrono::steady_clock::now() + kPendingLoadWait;
    for (const auto& [source, file] : m_streamFiles)
        if (file.valid())
            file.wait_until(deadline);

    // The destructors of sources and buffers call OpenAL, so these references go while the context
    // still exists. A source also held by a channel keeps its own buffer alive until the channel
    // is cleared.
    m_streamFiles.clear();
    m_sources.clear();
    m_buffers.clear();
    m_channels.clear();
    m_audioEnabled = false;

    // The order matters: a context should not be current when it is destroyed, and a device cannot
    // be closed while it still has contexts.
    alcMakeContextCurrent(nullptr);
    if (m_context) {
        alcDestroyContext(context(m_context));
        m_context = nullptr;
    }
    if (m_device) {
        alcCloseDevice(device(m_device));
        m_device = nullptr;
    }
    m_renderSamples = nullptr;
}

void SoundManager::setClock(const Clock* clock)
{
    m_clock = clock;
}

void SoundManager::poll()
{
    const int64_t now = (m_clock ? *m_clock : g_clock).millis();
    // After a working poll at 1000 ms, a call at 1040 returns here and one at 1100 works again.
    if (now - m_lastUpdate < kPollInterval)
        return;
    m_lastUpdate = now;

    makeContextCurrent();

    for (auto it = m_streamFiles.begin(); it != m_streamFiles.end();) {
        // A load still running (or queued behind a worker that has stopped) must not stall the frame.
        if (!it->second.valid() || it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        SoundFilePtr file;
        try {
            file = it->second.get();
        } catch (const std::exception& e) {
            // The loader logs its own failures; this is a task that never ran.
            g_logger.error("unable to open sound file for streaming: {}", e.what());
        } catch (...) {
            g_logger.error("unable to open sound file for streaming: unknown error");
        }
        // Null stands for a task that threw as well as for a loader that gave up; either way the
        // stream is stopped instead of waiting for data.
        if (file)
            it->first->setSoundFile(file);
        else
            it->first->stop();
        it = m_streamFiles.erase(it);
    }

    // The index advances only when the source stays: once entry 1 of 3 is erased, the old entry 2
    // sits at index 1 and is visited next.
    for (std::size_t i = 0; i < m_sources.size();) {
        const SoundSourcePtr& source = m_sources[i];
        source->update();
        if (source->isBuffering())
            ++i;
        else
            m_sources.erase(m_sources.begin() + std::ptrdiff_t(i));
    }

    // Runs after the sources' update, so a channel whose sound has just ended can start its next
    // entry in the same poll. Starting one appends to `m_sources`, which must not happen inside
    // the loop above.
    for (const auto& [id, channel] : m_channels)
        channel->update();

    if (m_context)
        alcProcessContext(context(m_context));
}

SoundSourcePtr SoundManager::createSoundSource(const std::string& name)
{
    try {
        // The key is the resolved name, as stored by `preload`. The buffer is shared, so several
        // sources can play it at once.
        if (const auto it = m_buffers.find(name); it != m_buffers.end()) {
            auto source = std::make_shared<SoundSource>();
            source->setBuffer(it->second);
            return source;
        }

        auto source = std::make_shared<StreamSoundSource>();
        // The name is captured by copy because the caller's string may be gone when the worker
        // runs. A loading error is logged there and becomes null, which `poll` handles.
        auto file = g_asyncDispatcher.schedule([name]() -> SoundFilePtr {
            try {
                return SoundFile::loadSoundFile(name);
            } catch (const std::exception& e) {
                g_logger.error("{}", e.what());
                return nullptr;
            }
        });
        // The stream itself is the key, which keeps it alive until `poll` has delivered its file.
        m_streamFiles.emplace(source, std::move(file));
        return source;
    } catch (const std::exception& e) {
        g_logger.error("failed to load sound source: '{}'", e.what());
        return nullptr;
    }
}

void SoundManager::preload(const std::string& name)
{
    const std::string resolved = resolveSoundFile(name);
    if (m_buffers.count(resolved))
        return;

    makeContextCurrent();
    // The size tested below is that of the decoded PCM: half a second of 44100 Hz 16-bit stereo
    // takes 88200 bytes and fits the limit, a full second takes 176400 and does not.
    SoundFilePtr file = SoundFile::loadSoundFile(resolved);
    // Without a context there is nowhere to keep decoded sound; the file was still checked above.
    if (!file || file->getSize() > kMaxPreloadSize || !m_context)
        return;

    auto buffer = std::make_shared<SoundBuffer>();
    // A buffer that could not be filled is not cached, so later plays of this name stream the
    // file.
    if (buffer->fillBuffer(file))
        m_buffers[resolved] = std::move(buffer);
}

SoundSourcePtr SoundManager::play(const std::string& name, float fadeTime, float gain)
{
    if (!m_audioEnabled)
        return nullptr;
    return playAtGain(name, fadeTime, gain == 0.0f ? 1.0f : gain);
}

SoundSourcePtr SoundManager::playAtGain(const std::string& name, float fadeTime, float gain)
{
    // Without a context nothing could ever sound, and the source would never report that it ended.
    if (!m_audioEnabled || !m_context)
        return nullptr;

    makeContextCurrent();
    const std::string resolved = resolveSoundFile(name);
    SoundSourcePtr source = createSoundSource(resolved);
    if (!source) {
        g_logger.error("unable to play '{}'", resolved);
        return nullptr;
    }

    source->setRelative(true);
    source->setGain(gain);
    // Has to follow `setGain`: the fade takes the gain set there as its target, then drops the
    // source to 0. With gain 0.5 and a fade of 2 seconds, the source is at 0.25 after one second.
    if (fadeTime > 0)
        source->setFading(SoundSource::FadingOn, fadeTime);
    source->play();

    m_sources.push_back(source);
    return source;
}

SoundChannelPtr SoundManager::getChannel(int channel)
{
    makeContextCurrent();
    // A new number gets an empty slot, filled through the reference, so later calls return the
    // same channel.
    SoundChannelPtr& stored = m_channels[channel];
    if (!stored)
        stored = std::make_shared<SoundChannel>(channel);
    return stored;
}

void SoundManager::stopAll()
{
    makeContextCurrent();
    for (const SoundSourcePtr& source : m_sources)
        source->stop();
    // Stopping the sources alone would not be enough: a channel with a queue would start its next
    // entry at a following poll.
    for (const auto& [id, channel] : m_channels)
        channel->stop(0);
}

void SoundManager::setAudioEnabled(bool enabled)
{
    if (enabled == m_audioEnabled)
        return;
    m_audioEnabled = enabled;
    if (!enabled) {
        makeContextCurrent();
        // Channel queues are left as they are; their `update` starts nothing while audio is off
        // and takes the queue up again once it is back on.
        for (const SoundSourcePtr& source : m_sources)
            source->stop();
    }
}

std::string SoundManager::resolveSoundFile(const std::string& name) const
{
    return g_resources.resolvePath(g_resources.guessFilePath(name, "ogg"));
}
