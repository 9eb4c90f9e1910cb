#pragma once

#include <cstdint>

namespace stdext {

/// Microseconds since the process started, on the monotonic clock; safe on any thread.
int64_t micros();
/// Milliseconds since the process started, on the monotonic clock; safe on any thread.
int64_t millis();

/// Sleeps at least the given time on the monotonic clock; 0 returns at once or after a minimal sleep.
void millisleep(uint32_t ms);
/// Sub-millisecond sleep: the calling thread's timer slack is brought down to 1 ns so the frame limiter
/// can sleep close to its deadline.
void microsleep(uint32_t us);

/// True when the calling thread sleeps with a fine timer slack (set up on first use).
bool has_high_resolution_timer();

/// Wall-clock time since 1970-01-01 00:00 UTC.
int64_t systime_micros();
int64_t systime_millis();

} // namespace stdext
