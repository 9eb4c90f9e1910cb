#pragma once

#include "framework/core/LuaObject.h"
#include "framework/sound/declarations.h"

#include <deque>
#include <string>

/// A numbered lane of sound (music, ambience, ...): plays one source at a time and repeats a queue of
/// files after it, with a gain of its own and an on/off switch. Made by `g_sounds.getChannel`, updated
/// by the manager's poll on the main thread.
class SoundChannel : public LuaObject
{
public:
    explicit SoundChannel(int id) : m_id(id) {}

    /// Cuts off what plays and starts `name`; a gain of 0 means full gain, scaled by the channel's.
    /// Null when audio is off, the channel is disabled or the sound cannot start.
    SoundSourcePtr play(const std::string& name, float fadeTime, float gain);
    /// Empties the queue; fades the current sound out over `fadeTime` seconds, or silences it at once.
    void stop(float fadeTime);
    /// Appends a file to the queue, which repeats until `stop`; a gain of 0 means full gain.
    void enqueue(const std::string& name, float fadeTime, float gain);
    /// Drops an ended source and starts the next queued file; called by the manager's poll.
    void update();

    void setGain(float gain);
    float getGain() const { return m_gain; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    void enable() { setEnabled(true); }
    void disable() { setEnabled(false); }
    int getId() const { return m_id; }

    const SoundSourcePtr& getCurrentSource() const { return m_currentSource; }
    std::size_t getQueueSize() const { return m_queue.size(); }

private:
    struct QueueEntry
    {
        std::string name; ///< already resolved
        float fadeTime;   ///< seconds
        float gain;       ///< never 0: the caller's 0 is stored as full gain
    };

    bool canPlay() const;
    SoundSourcePtr start(const std::string& name, float fadeTime, float gain);

    std::deque<QueueEntry> m_queue;
    SoundSourcePtr m_currentSource;
    bool m_enabled = true;
    int m_id;
    float m_gain = 1.0f;
};
