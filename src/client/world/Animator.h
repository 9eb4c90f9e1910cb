#pragma once

#include "framework/core/Clock.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class FileStream;
class Animator;
using AnimatorPtr = std::shared_ptr<Animator>;

/// Times the animation phases of one frame group, in milliseconds of a per-frame clock. An
/// asynchronous animator runs from its own start; a synchronous one keeps every thing of its type in
/// step with the clock. A loop count of 0 loops forever, a positive one plays that many rounds and
/// stays on the last phase, a negative one plays back and forth forever.
class Animator
{
public:
    explicit Animator(const Clock& clock = g_clock) : m_clock(&clock) {}

    /// Reads the animator block of a frame group with `animationPhases` phases. Throws on a short
    /// file before anything is allocated.
    void unserialize(int animationPhases, const std::shared_ptr<FileStream>& fin);
    /// Takes the timing of another animator and starts afresh (a thing that animates on its own).
    void resetFrom(const Animator& other);

    /// Advances with the clock and answers the current phase.
    int getPhase();
    /// The duration of a phase: its minimum, or a random value up to its maximum. Throws
    /// std::out_of_range for a phase outside the table.
    int64_t getPhaseDuration(int phase) const;
    /// The phase showing `ticks` ms into one pass that gives every phase its maximum.
    int getPhaseAt(int64_t ticks) const;
    /// The phase of an even loop of `duration` ms that runs from clock 0.
    int getPhaseAtClock(int64_t duration) const;
    /// The phase `elapsed` ms into an even pass of `total` ms.
    int getPhaseAtElapsed(int64_t elapsed, int64_t total) const;

    int64_t getTotalDuration() const { return m_totalDuration; }
    int getAnimationPhases() const { return m_animationPhases; }
    int getStartPhase() const { return m_startPhase; }
    int getLoopCount() const { return m_loopCount; }
    bool isAsync() const { return m_async; }
    bool isComplete() const { return m_isComplete; }
    /// The phase as it stands, without advancing.
    int getCurrentPhase() const { return m_phase; }
    /// Minimum and maximum duration per phase, in ms.
    const std::vector<std::pair<uint32_t, uint32_t>>& getPhaseDurations() const { return m_phaseDurations; }

private:
    /// The start phase as read, or a random one for a negative start.
    int chooseStartPhase() const;
    /// Puts a synchronous animator that fell behind back on the phase the clock asks for.
    void resync(int64_t now);

    const Clock* m_clock;
    int m_animationPhases = 0;
    int m_startPhase = 0;
    int m_loopCount = 0;
    bool m_async = false;
    std::vector<std::pair<uint32_t, uint32_t>> m_phaseDurations;
    /// What is left of the current phase, in ms.
    int64_t m_phaseDuration = 0;
    bool m_goingBack = false;
    int m_currentLoop = 0;
    int64_t m_lastPhaseTicks = 0;
    int64_t m_totalDuration = 0;
    bool m_isComplete = false;
    int m_phase = 0;
};
