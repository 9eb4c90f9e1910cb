/*
 * Lets scripts write to the log, receive log messages in a Lua handler, and queue or schedule
 * callbacks as event objects. A handler given to g_logger.setOnLog is turned into a shared state
 * by luavalue_cast, captured in the closure handed to the logger, and run through
 * callScriptLogHandler. That closure owns the state; s_installedHandler merely watches it, so that
 * a failing handler can tell whether it is still the current one.
 */
#include "framework/luaapi/FrameworkLuaApiSegments.h"

#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaCallbacks.h"
#include "framework/lua/LuaInterface.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

using LogFunction = luadetail::LuaFunctionCallback<Fw::LogLevel, std::string, int64_t>;

/// The argument of g_logger.setOnLog: a Lua function, or nil for no handler.
struct ScriptLogHandler
{
    // Shared rather than copied, so that copies of the closure see the same failed flag: after one
    // failed call, messages still on their way through another copy are dropped too.
    struct State
    {
        LogFunction function;
        bool failed = false;
    };
    std::shared_ptr<State> state;
};

bool luavalue_cast(int index, ScriptLogHandler& out)
{
    if (g_lua.isNil(index)) {
        out.state.reset();
        return true;
    }
    // Returning false leaves out untouched and reports that the argument, a number for instance,
    // does not fit.
    if (!g_lua.isFunction(index))
        return false;
    // weakRef takes no index, so a copy of the argument is put on top of the stack for it.
    g_lua.pushValue(index);
    out.state = std::make_shared<ScriptLogHandler::State>(ScriptLogHandler::State{LogFunction(g_lua.weakRef())});
    return true;
}

// Main thread only: the logger hands messages to the handler through the dispatcher.
std::weak_ptr<ScriptLogHandler::State> s_installedHandler;
// One flag for whichever handler is running, not one per handler: a handler installed from inside
// another is also skipped until the outer call ends.
bool s_handlerRunning = false;

/// A failing handler would be handed the error line of its own failure, and so on without end: it
/// is dropped after its first failure. A handler that replays the history from inside itself
/// (fireOldMessages) would recurse without end: nested calls are skipped.
void callScriptLogHandler(const std::shared_ptr<ScriptLogHandler::State>& state, Fw::LogLevel level,
                          const std::string& message, int64_t time)
{
    if (state->failed || s_handlerRunning)
        return;
    s_handlerRunning = true;
    // Clears the flag on every way out, an exception included. If it stayed set, no later message
    // would reach a handler.
    struct Reset
    {
        ~Reset() { s_handlerRunning = false; }
    } reset;
    if (state->function.call(level, message, time))
        return;
    state->failed = true;
    // The handler may have replaced itself before it failed. If A installs B and then fails,
    // lock() yields B's state, which differs from A's, so B stays installed and A alone is marked
    // as failed.
    if (s_installedHandler.lock() == state)
        g_logger.setOnLog(nullptr);
}

void setOnLog(const ScriptLogHandler& handler)
{
    // Done for nil as well: the empty state clears the weak pointer, so a handler that uninstalls
    // itself and then fails finds no match in callScriptLogHandler.
    s_installedHandler = handler.state;
    if (!handler.state) {
        g_logger.setOnLog(nullptr);
        return;
    }
    g_logger.setOnLog([state = handler.state](Fw::LogLevel level, const std::string& message, int64_t time) {
        callScriptLogHandler(state, level, message, time);
    });
}

} // namespace

namespace luaapi {

void registerLogger(LuaInterface& lua)
{
    lua.registerGlobalTable("g_logger");
    lua.bindSingletonFunction("g_logger", "fireOldMessages", &Logger::fireOldMessages, &g_logger);
    lua.bindSingletonFunction("g_logger", "setLogFile", &Logger::setLogFile, &g_logger);
    // A free function, so no object is passed; its parameter type selects the luavalue_cast above
    // for the argument.
    lua.bindSingletonFunction("g_logger", "setOnLog", &setOnLog);
    lua.bindSingletonFunction("g_logger", "log",
                              [](Fw::LogLevel level, const std::string& message) { g_logger.log(level, message); });
    lua.bindSingletonFunction("g_logger", "debug",
                              [](const std::string& message) { g_logger.log(Fw::LogDebug, message); });
    lua.bindSingletonFunction("g_logger", "info",
                              [](const std::string& message) { g_logger.log(Fw::LogInfo, message); });
    lua.bindSingletonFunction("g_logger", "warning",
                              [](const std::string& message) { g_logger.log(Fw::LogWarning, message); });
    lua.bindSingletonFunction("g_logger", "error",
                              [](const std::string& message) { g_logger.log(Fw::LogError, message); });
    lua.bindSingletonFunction("g_logger", "fatal",
                              [](const std::string& message) { g_logger.log(Fw::LogFatal, message); });
}

void registerDispatcher(LuaInterface& lua)
{
    lua.registerGlobalTable("g_dispatcher");
    // The callback is taken by value so that it can be moved on into the dispatcher. The returned
    // event gives the script something to call cancel on.
    lua.bindSingletonFunction("g_dispatcher", "addEvent", [](Event::Callback callback, bool pushFront) -> EventPtr {
        return g_dispatcher.addEvent(std::move(callback), pushFront);
    });
    lua.bindSingletonFunction("g_dispatcher", "scheduleEvent", &EventDispatcher::scheduleEvent, &g_dispatcher);
    lua.bindSingletonFunction("g_dispatcher", "cycleEvent", &EventDispatcher::cycleEvent, &g_dispatcher);
}

void registerEventClasses(LuaInterface& lua)
{
    lua.registerClass<Event>();
    lua.bindClassMemberFunction<Event>("cancel", &Event::cancel);
    lua.bindClassMemberFunction<Event>("execute", &Event::execute);
    lua.bindClassMemberFunction<Event>("isCanceled", &Event::isCanceled);
    lua.bindClassMemberFunction<Event>("isExecuted", &Event::isExecuted);

    // With Event as the base, a scheduled event also answers to cancel, execute, isCanceled and
    // isExecuted, so they are not bound a second time.
    lua.registerClass<ScheduledEvent, Event>();
    lua.bindClassMemberFunction<ScheduledEvent>("nextCycle", &ScheduledEvent::nextCycle);
    lua.bindClassMemberFunction<ScheduledEvent>("ticks", &ScheduledEvent::ticks);
    lua.bindClassMemberFunction<ScheduledEvent>("remainingTicks", &ScheduledEvent::remainingTicks);
    lua.bindClassMemberFunction<ScheduledEvent>("delay", &ScheduledEvent::delay);
    lua.bindClassMemberFunction<ScheduledEvent>("cyclesExecuted", &ScheduledEvent::cyclesExecuted);
    lua.bindClassMemberFunction<ScheduledEvent>("maxCycles", &ScheduledEvent::maxCycles);
}

} // namespace luaapi
