/*
 * Turns clock readings into animation phase numbers, using a table of minimum and maximum
 * durations read from a stream or copied from another animator. getPhase is the path that keeps
 * state: it charges the time since its last call against what is left of the phase and then moves
 * one phase on, or lets resync place a synchronous animator that is too far behind. The three
 * getPhaseAt methods change nothing and compute a phase from the table and the time they are asked
 * about.
 */
#include "client/world/Animator.h"

#include "framework/resources/FileStream.h"
#include "framework/util/random.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace {

/// Bytes of one phase's minimum and maximum duration in the file.
constexpr uint32_t kPhaseDurationBytes = 8;

// The random draw takes signed values, so a duration such as 4294967295 is held at 2147483647
// instead of turning negative.
int32_t clampToInt(uint32_t value)
{
    return static_cast<int32_t>(std::min<uint32_t>(value, std::numeric_limits<int32_t>::max()));
}

} // namespace

void Animator::unserialize(int animationPhases, const std::shared_ptr<FileStream>& fin)
{
    // The header values stay in locals until the length check has passed, so a short file leaves
    // the animator as it was.
    const uint8_t mode = fin->getU8();
    const int32_t loopCount = fin->get32();
    // Read as signed: the byte 255 becomes -1, which chooseStartPhase takes as a request for a
    // random start.
    const int8_t startPhase = static_cast<int8_t>(fin->getU8());

    // Widened to 64 bits before multiplying, so a large phase count cannot wrap round and pass the
    // check. Three phases need 24 bytes.
    const uint64_t needed = uint64_t(std::max(animationPhases, 0)) * kPhaseDurationBytes;
    if (needed > fin->size() - fin->tell())
        fin->throwError("read failed");

    m_animationPhases = std::max(animationPhases, 0);
    m_async = mode == 0;
    m_loopCount = loopCount;
    // A start beyond the last phase would leave the animator on a phase that has no duration.
    m_startPhase = std::min<int>(startPhase, std::max(m_animationPhases - 1, 0));
    m_phaseDurations.clear();
    m_phaseDurations.reserve(std::size_t(m_animationPhases));
    m_totalDuration = 0;
    for (int i = 0; i < m_animationPhases; ++i) {
        const uint32_t minimum = fin->getU32();
        const uint32_t maximum = fin->getU32();
        m_phaseDurations.emplace_back(minimum, maximum);
        m_totalDuration += maximum;
    }
    // Comes after the start phase and the phase count are stored, since the choice reads both.
    m_phase = chooseStartPhase();
}

void Animator::resetFrom(const Animator& other)
{
    m_animationPhases = other.m_animationPhases;
    m_startPhase = other.m_startPhase;
    m_loopCount = other.m_loopCount;
    m_async = other.m_async;
    m_phaseDurations = other.m_phaseDurations;
    m_totalDuration = other.m_totalDuration;
    m_phase = chooseStartPhase();
    // With nothing left and the last reading at 0, the next getPhase counts the whole clock value
    // as elapsed, which sends a synchronous animator to resync once that exceeds the next phase's
    // duration.
    m_phaseDuration = 0;
    m_goingBack = false;
    m_currentLoop = 0;
    m_lastPhaseTicks = 0;
    m_isComplete = false;
}

int Animator::chooseStartPhase() const
{
    if (m_startPhase >= 0)
        return m_startPhase;
    return stdext::random_range(0, std::max(m_animationPhases - 1, 0));
}

int Animator::getPhase()
{
    const int64_t now = m_clock->millis();
    // Without the first test, a phase with nothing left would step again on a repeated call at the
    // same clock reading.
    if (now == m_lastPhaseTicks || m_isComplete)
        return m_phase;

    const int64_t elapsed = now - m_lastPhaseTicks;
    if (elapsed < m_phaseDuration) {
        m_phaseDuration -= elapsed;
    } else {
        int next;
        // Back and forth: three phases run 0, 1, 2, 1, 0, 1, without showing an end phase twice.
        if (m_loopCount < 0) {
            int step = m_goingBack ? -1 : 1;
            if (m_phase + step < 0 || m_phase + step >= m_animationPhases) {
                m_goingBack = !m_goingBack;
                step = -step;
            }
            next = m_phase + step;
            // A single phase has nowhere to go either way.
            if (next < 0 || next >= m_animationPhases)
                next = m_phase;
        } else {
            next = m_phase + 1;
            if (next >= m_animationPhases) {
                // With a loop count of 2, the first wrap raises m_currentLoop to 1 and the second
                // one completes, leaving the last phase showing.
                if (m_loopCount != 0 && m_currentLoop >= m_loopCount - 1) {
                    m_isComplete = true;
                    m_lastPhaseTicks = now;
                    return m_phase;
                }
                if (m_loopCount != 0)
                    ++m_currentLoop;
                next = 0;
            }
        }

        if (next == m_phase) {
            m_isComplete = true;
        } else {
            // The overshoot of the old phase is taken from the new one.
            const int64_t left = getPhaseDuration(next) + m_phaseDuration - elapsed;
            // With 30 ms left, 50 elapsed and a next phase of 100, 80 remain. After 200 elapsed
            // the result is -70: an asynchronous animator still moves just one phase, with 0 left,
            // while a synchronous one is placed by the clock.
            if (left >= 0 || m_async) {
                m_phase = next;
                m_phaseDuration = std::max<int64_t>(left, 0);
            } else {
                resync(now);
            }
        }
    }
    m_lastPhaseTicks = now;
    return m_phase;
}

void Animator::resync(int64_t now)
{
    const int phases = std::min<int>(m_animationPhases, static_cast<int>(m_phaseDurations.size()));
    int64_t total = 0;
    for (int i = 0; i < phases; ++i)
        total += getPhaseDuration(i);
    // Guards the remainder below against division by zero; the phase stays as it was.
    if (total <= 0)
        return;

    // The second remainder keeps t within 0 to total - 1 for a negative reading too: -30 with a
    // total of 100 gives 70.
    const int64_t t = ((now % total) + total) % total;
    int64_t start = 0;
    for (int j = 0; j < phases; ++j) {
        // Drawn afresh: a ranged duration may come out shorter than in the sum above.
        const int64_t duration = getPhaseDuration(j);
        // For durations 100, 200 and 100, clock 1350 gives t = 150, so phase 1 with 150 ms left.
        if (start <= t && t < start + duration) {
            m_phase = j;
            m_phaseDuration = duration + start - t;
            return;
        }
        // If the fresh draws add up to no more than t, the loop runs out and the phase is left
        // unchanged.
        start += duration;
    }
}

int64_t Animator::getPhaseDuration(int phase) const
{
    if (phase < 0 || std::size_t(phase) >= m_phaseDurations.size())
        throw std::out_of_range("animator phase out of range");
    const auto& [minimum, maximum] = m_phaseDurations[std::size_t(phase)];
    // A fixed duration needs neither the draw nor the clamp, so it comes back in full even above
    // the signed range.
    if (minimum == maximum)
        return minimum;
    return stdext::random_range(clampToInt(minimum), clampToInt(maximum));
}

int Animator::getPhaseAt(int64_t ticks) const
{
    int64_t end = 0;
    for (std::size_t i = 0; i < m_phaseDurations.size(); ++i) {
        end += m_phaseDurations[i].second;
        // A phase ends just before its sum: with maxima of 100 and 200, tick 99 is phase 0 and
        // tick 100 is phase 1. Ticks past the end get the last phase.
        if (ticks < end)
            return static_cast<int>(i);
    }
    return std::max(0, std::min(m_animationPhases, static_cast<int>(m_phaseDurations.size())) - 1);
}

int Animator::getPhaseAtClock(int64_t duration) const
{
    const int64_t entries = static_cast<int64_t>(m_phaseDurations.size());
    if (entries == 0 || duration <= 0)
        return 0;
    const int64_t step = duration / entries;
    // A duration shorter than the number of entries would otherwise divide by zero below.
    if (step == 0)
        return 0;
    const int64_t now = m_clock->millis();
    const int64_t intoLoop = ((now % duration) + duration) % duration;
    // The division can leave a remainder: 1000 ms over 3 entries makes steps of 333, and 999 / 333
    // = 3 has to be capped at 2.
    return static_cast<int>(std::min(intoLoop / step, entries - 1));
}

int Animator::getPhaseAtElapsed(int64_t elapsed, int64_t total) const
{
    const int64_t entries = static_cast<int64_t>(m_phaseDurations.size());
    if (entries == 0 || total <= 0)
        return 0;
    const int64_t step = total / entries;
    if (step == 0)
        return 0;
    // Does not wrap: time past the total stays on the last phase, and negative time gives phase 0.
    return static_cast<int>(std::clamp<int64_t>(elapsed / step, 0, entries - 1));
}
