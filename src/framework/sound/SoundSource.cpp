#include "framework/sound/SoundSource.h"

#include "framework/core/Clock.h"
#include "framework/sound/ALError.h"
#include "framework/sound/SoundBuffer.h"
#include "framework/util/time.h"

#include <algorithm>

SoundSource::SoundSource()
{
    alGenSources(1, &m_sourceId);
    alSourcef(m_sourceId, AL_REFERENCE_DISTANCE, 128.0f);
}

SoundSource::~SoundSource()
{
    if (m_sourceId == 0)
        return;
    alSourceStop(m_sourceId);
    releaseBuffer();
    alDeleteSources(1, &m_sourceId);
}

void SoundSource::releaseBuffer()
{
    if (!m_buffer)
        return;
    alSourcei(m_sourceId, AL_BUFFER, 0);
    m_buffer.reset();
}

void SoundSource::play()
{
    alSourcePlay(m_sourceId);
}

void SoundSource::stop()
{
    alSourceStop(m_sourceId);
    releaseBuffer();
}

bool SoundSource::isPlaying()
{
    ALint state = AL_PLAYING;
    alGetSourcei(m_sourceId, AL_SOURCE_STATE, &state);
    return state != AL_STOPPED;
}

void SoundSource::setLooping(bool looping)
{
    alSourcei(m_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
}

void SoundSource::setRelative(bool relative)
{
    alSourcei(m_sourceId, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
}

void SoundSource::setReferenceDistance(float distance)
{
    alSourcef(m_sourceId, AL_REFERENCE_DISTANCE, distance);
}

void SoundSource::setGain(float gain)
{
    alSourcef(m_sourceId, AL_GAIN, gain);
    m_gain = gain;
}

void SoundSource::setPitch(float pitch)
{
    alSourcef(m_sourceId, AL_PITCH, pitch);
}

void SoundSource::setPosition(const Point& position)
{
    alSource3f(m_sourceId, AL_POSITION, float(position.x), float(position.y), 0);
}

void SoundSource::setVelocity(const Point& velocity)
{
    alSource3f(m_sourceId, AL_VELOCITY, float(velocity.x), float(velocity.y), 0);
}

float SoundSource::fadeClockSeconds()
{
    const int64_t millis = s_fadeClock ? s_fadeClock->millis() : stdext::millis();
    return float(double(millis) / 1000.0);
}

void SoundSource::setFading(FadingState state, float time)
{
    const float now = fadeClockSeconds();
    float level = m_gain;
    if (m_fadeState != NoFading) {
        // Turning a fade around mid-way: start the new one as far along as the old one had got, so the
        // gain goes on from where it is.
        const float progress = m_fadeTime > 0 ? std::clamp((now - m_fadeStartTime) / m_fadeTime, 0.0f, 1.0f) : 1.0f;
        m_fadeStartTime = now - (m_fadeState == FadingOn ? 1 - progress : progress) * time;
        // The current gain is somewhere on the old ramp; the ramp's own level is what the new one
        // must reach or leave from, and what is restored after a fade out.
        level = m_fadeGain;
    } else {
        m_fadeStartTime = now;
    }
    m_fadeState = state;
    m_fadeTime = time;
    m_fadeGain = level;
    if (state == FadingOn)
        setGain(0);
}

void SoundSource::update()
{
    const float elapsed = fadeClockSeconds() - m_fadeStartTime;
    if (m_fadeState == FadingOn) {
        if (elapsed < m_fadeTime) {
            setGain(elapsed / m_fadeTime * m_fadeGain);
        } else {
            setGain(m_fadeGain);
            m_fadeState = NoFading;
        }
    } else if (m_fadeState == FadingOff) {
        if (elapsed < m_fadeTime) {
            setGain((m_fadeTime - elapsed) / m_fadeTime * m_fadeGain);
        } else {
            // Back at its level, so that a later start is heard at the gain it was given.
            setGain(m_fadeGain);
            stop();
            m_fadeState = NoFading;
        }
    }
}

void SoundSource::setBuffer(const SoundBufferPtr& buffer)
{
    alSourcei(m_sourceId, AL_BUFFER, ALint(buffer->getBufferId()));
    m_buffer = buffer;
}
