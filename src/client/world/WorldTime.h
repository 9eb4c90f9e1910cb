#pragma once

class Clock;
class EventDispatcher;

// The frame clock and the dispatcher that the world's timed things (creature steps, effects,
// missiles, floating texts) run on. Tests drive time by setting their own.
namespace world {
/// `g_clock` unless a test set another.
const Clock& clock();
/// `g_dispatcher` unless a test set another.
EventDispatcher& dispatcher();
/// Null restores the process-wide ones. Things created afterwards use the new source.
void setTimeSource(const Clock* clock, EventDispatcher* dispatcher);
} // namespace world
