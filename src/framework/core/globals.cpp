// The core singletons, defined in one place so their construction order is fixed: the logger first,
// so that it is destroyed last and messages of every other static's destruction are still accepted.
#include "framework/core/AsyncDispatcher.h"
#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"

Logger g_logger;
Clock g_clock;
EventDispatcher g_dispatcher;
AsyncDispatcher g_asyncDispatcher;
