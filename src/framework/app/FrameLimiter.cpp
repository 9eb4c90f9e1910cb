/*
 * Sleeps for most of the wait and spins for the rest; the measured lateness of each sleep feeds
 * the margin of later ones.
 */
#include "framework/app/FrameLimiter.h"

#include "framework/util/time.h"

#include <algorithm>

namespace {
void cpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
} // namespace

FrameLimiter::FrameLimiter() : FrameLimiter(LiveTime{&stdext::micros, &stdext::microsleep, &cpuPause}) {}

FrameLimiter::FrameLimiter(LiveTime time) : m_time(std::move(time))
{
    // Keeps the margin at 1500 us or more until 32 sleeps have overwritten every slot.
    m_overshoots.fill(kInitialOvershoot);
}

int64_t FrameLimiter::margin() const
{
    return std::clamp<int64_t>(*std::max_element(m_overshoots.begin(), m_overshoots.end()), 50, 2000);
}

void FrameLimiter::waitUntil(int64_t deadline)
{
    // With margin 1500, deadline 10000 and now 4000, it sleeps 4500 us; waking at 8600 records 100
    // and spins the last 1400.
    const int64_t wakeUp = deadline - margin();
    const int64_t now = m_time.now();
    if (now < wakeUp) {
        m_time.sleep(uint32_t(wakeUp - now));
        const int64_t overshoot = std::max<int64_t>(0, m_time.now() - wakeUp);
        m_overshoots[m_nextOvershoot] = overshoot;
        m_nextOvershoot = (m_nextOvershoot + 1) % kRingSize;
    }
    while (m_time.now() < deadline)
        m_time.pause();
}
