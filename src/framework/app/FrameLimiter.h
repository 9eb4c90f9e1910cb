#pragma once

#include <array>
#include <cstdint>
#include <functional>

/// Paces the main loop to the background pane's deadlines: sleeps until shortly before the deadline,
/// by the worst oversleep it has seen in its last 32 sleeps, then spins to it.
class FrameLimiter
{
public:
    /// Live time, not the per-frame clock: the limiter runs after the frame's work is done.
    struct LiveTime
    {
        std::function<int64_t()> now;        ///< microseconds
        std::function<void(uint32_t)> sleep; ///< microseconds
        std::function<void()> pause;         ///< one turn of the spin
    };

    FrameLimiter();
    explicit FrameLimiter(LiveTime time);

    /// Returns once the live clock has reached `deadline` (microseconds).
    void waitUntil(int64_t deadline);
    /// How long before the deadline the sleep ends: the worst recent overshoot, within 50..2000 us.
    int64_t margin() const;

    static constexpr size_t kRingSize = 32;
    static constexpr int64_t kInitialOvershoot = 1500;

private:
    LiveTime m_time;
    std::array<int64_t, kRingSize> m_overshoots;
    size_t m_nextOvershoot = 0;
};
