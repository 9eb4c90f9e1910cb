#pragma once

#include "framework/core/LuaObject.h"
#include "framework/sound/declarations.h"
#include "framework/util/point.h"

#include <cstdint>

class Clock;

/// One sound being played: an OpenAL source with a whole decoded file attached, and a gain fade.
/// Main thread only, with the sound manager's context current.
class SoundSource : public LuaObject
{
public:
    enum FadingState
    {
        NoFading = 0,
        FadingOn = 1,
        FadingOff = 2
    };

    SoundSource();
    ~SoundSource() override;

    virtual void play();
    virtual void stop();
    /// True unless OpenAL reports the source stopped; a source never started counts as playing.
    virtual bool isPlaying();
    /// Whether the owner must keep this source in its list of live sources.
    virtual bool isBuffering() { return isPlaying(); }

    virtual void setLooping(bool looping);
    virtual void setRelative(bool relative);
    virtual void setReferenceDistance(float distance);
    virtual void setGain(float gain);
    virtual void setPitch(float pitch);
    virtual void setPosition(const Point& position);
    virtual void setVelocity(const Point& velocity);
    /// Starts a fade in or out over `time` seconds; a fade already running is turned around from
    /// where it has got to.
    virtual void setFading(FadingState state, float time);
    /// Advances the fade; called by the owner at every working poll.
    virtual void update();

    void setBuffer(const SoundBufferPtr& buffer);

    float getGain() const { return m_gain; }
    FadingState getFadingState() const { return m_fadeState; }
    uint32_t getSourceId() const { return m_sourceId; }

    /// The clock of fades, in its milliseconds; null (the default) reads the process's steady clock.
    /// Tests fade on a clock that they move.
    static void setFadeClock(const Clock* clock) { s_fadeClock = clock; }

protected:
    void releaseBuffer();

    uint32_t m_sourceId = 0;
    SoundBufferPtr m_buffer;
    FadingState m_fadeState = NoFading;
    float m_fadeStartTime = 0; ///< seconds on the fade clock
    float m_fadeTime = 0;      ///< seconds
    float m_fadeGain = 0;
    float m_gain = 1.0f;

private:
    static float fadeClockSeconds();

    inline static const Clock* s_fadeClock = nullptr;
};
