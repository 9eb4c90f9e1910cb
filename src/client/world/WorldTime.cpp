/*
 * Two non-owning pointers override the process-wide clock and dispatcher independently, so passing
 * null for just one mixes both sources; the caller keeps the objects alive.
 */
#include "client/world/WorldTime.h"

#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"

namespace {
const Clock* s_clock = nullptr;
EventDispatcher* s_dispatcher = nullptr;
} // namespace

namespace world {

const Clock& clock()
{
    return s_clock ? *s_clock : g_clock;
}

EventDispatcher& dispatcher()
{
    return s_dispatcher ? *s_dispatcher : g_dispatcher;
}

void setTimeSource(const Clock* clock, EventDispatcher* dispatcher)
{
    s_clock = clock;
    s_dispatcher = dispatcher;
}

} // namespace world
