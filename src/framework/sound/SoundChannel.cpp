#include "framework/sound/SoundChannel.h"

#include "framework/sound/SoundManager.h"
#include "framework/sound/SoundSource.h"

namespace {

float gainOrFull(float gain)
{
    return gain == 0.0f ? 1.0f : gain;
}

} // namespace

bool SoundChannel::canPlay() const
{
    return g_sounds.isAudioEnabled() && m_enabled;
}

SoundSourcePtr SoundChannel::start(const std::string& name, float fadeTime, float gain)
{
    if (m_currentSource)
        m_currentSource->stop();
    // The caller's 0 was already taken as full gain; the product is exact, so a muted channel stays
    // muted.
    m_currentSource = g_sounds.playAtGain(name, fadeTime, gain * m_gain);
    return m_currentSource;
}

SoundSourcePtr SoundChannel::play(const std::string& name, float fadeTime, float gain)
{
    if (!canPlay())
        return nullptr;
    return start(name, fadeTime, gainOrFull(gain));
}

void SoundChannel::stop(float fadeTime)
{
    m_queue.clear();
    if (!m_currentSource)
        return;
    if (fadeTime > 0) {
        // The fade stops the source when it ends; `update` lets go of it then.
        m_currentSource->setFading(SoundSource::FadingOff, fadeTime);
    } else {
        m_currentSource->stop();
        m_currentSource.reset();
    }
}

void SoundChannel::enqueue(const std::string& name, float fadeTime, float gain)
{
    m_queue.push_back({g_sounds.resolveSoundFile(name), fadeTime, gainOrFull(gain)});
}

void SoundChannel::update()
{
    if (m_currentSource && !m_currentSource->isBuffering())
        m_currentSource.reset();

    if (m_currentSource || m_queue.empty() || !canPlay())
        return;

    // The queue is a playlist: the entry goes to the back and comes round again.
    QueueEntry entry = m_queue.front();
    m_queue.pop_front();
    m_queue.push_back(entry);
    start(entry.name, entry.fadeTime, entry.gain);
}

void SoundChannel::setGain(float gain)
{
    if (m_currentSource)
        m_currentSource->setGain(gain);
    m_gain = gain;
}

void SoundChannel::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    if (enabled) {
        m_enabled = true;
        update();
        return;
    }
    m_enabled = false;
    if (m_currentSource) {
        m_currentSource->stop();
        m_currentSource.reset();
    }
}
