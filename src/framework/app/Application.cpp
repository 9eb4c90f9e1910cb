/*
 * Brings the framework's services up and down and reports the stages of the run to scripts as
 * events. Start-up readies the worker, configuration and resources before Lua, and binds the
 * script API last. Shut-down takes two stages: deinit lets scripts and modules finish while Lua
 * still runs, so it has to come before terminate, which closes the Lua state. Between them, close
 * asks the scripts first and exit sets the flag that ends the main loop.
 */
#include "framework/app/Application.h"

#include "framework/app/BuildInfo.h"
#include "framework/app/ExitSignals.h"
#include "framework/config/ConfigManager.h"
#include "framework/core/AsyncDispatcher.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/http/Http.h"
#include "framework/lua/LuaInterface.h"
#include "framework/modules/ModuleManager.h"
#include "framework/net/Connection.h"
#include "framework/platform/CrashHandler.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include <cstdlib>
#include <ctime>
#include <locale>

namespace {
/// The chat client knows this program by this identifier, a setting of the build; the environment
/// variable of the same name overrides it.
std::string richPresenceApplicationId()
{
    // A variable that is set but empty counts as unset.
    if (const char* value = std::getenv("VELMORA_PRESENCE_APP_ID"); value && *value)
        return value;
    return VELMORA_PRESENCE_APP_ID;
}

/// The user's locale for text, but never for numbers: files and protocols write "1.5" everywhere.
void installUserLocale()
{
    try {
        std::locale::global(std::locale(std::locale(""), std::locale::classic(), std::locale::numeric));
    } catch (const std::runtime_error&) {
        // An environment naming a locale this machine lacks keeps the classic one.
        std::locale::global(std::locale::classic());
    }
}
} // namespace

Application::Application() = default;
Application::~Application() = default;

void Application::init(std::vector<std::string>& args)
{
    // Comes before the async dispatcher starts, because a thread inherits the signal mask of the
    // thread that creates it.
    ExitSignals::install();
    installCrashHandler({m_name, BuildInfo::compiler(), BuildInfo::date(), BuildInfo::type()});
    installUserLocale();
    g_platform.getCommandLineArgs(args);
    g_asyncDispatcher.init();

    std::string options;
    // Index 0 is the program itself, so it is skipped. Each option gets a leading space:
    // "--mobile" alone gives " --mobile".
    for (size_t i = 1; i < args.size(); ++i) {
        options += ' ';
        options += args[i];
        m_startupArgs.push_back(args[i]);
        if (args[i] == "--mobile")
            m_mobile = true;
    }
    if (!options.empty())
        g_logger.info("Startup options: {}", options);
    m_startupOptions = options;
    // A relaunch repeats this start's arguments unless setRelaunchArgs replaces them.
    m_relaunchArgs = m_startupArgs;

    g_configs.init();
    g_resources.init(args.empty() ? std::string() : args.front(), m_compactName);

    m_startTime = int64_t(std::time(nullptr));
    m_richPresence.init(richPresenceApplicationId());

    g_lua.init();
    registerLuaFunctions();
}

void Application::registerLuaFunctions()
{
    if (m_luaApiRegistrar)
        m_luaApiRegistrar();
}

void Application::deinit()
{
    raiseScriptEvent("onTerminate");
    g_http.terminate();
    // Virtual, so a derived application's poll runs here; it handles what the "onTerminate"
    // handlers queued while their modules are still loaded.
    poll();
    g_modules.unloadModules();
    g_modules.clear();
    g_lua.collectGarbage();
    poll();
    g_asyncDispatcher.terminate();
    g_dispatcher.shutdown();
}

void Application::terminate()
{
    Connection::terminate();
    g_configs.terminate();
    g_resources.terminate();
    g_lua.closeLuaState();
    m_richPresence.shutdown();
    m_terminated = true;
    ExitSignals::restoreDefault();
}

void Application::poll()
{
    // Network handlers run on the main thread, before and after the frame's events.
    Connection::poll();
    g_dispatcher.poll();
    Connection::poll();
}

void Application::exit()
{
    raiseScriptEvent("onExit");
    // The main loop tests this between frames, so the current frame still runs to its end.
    m_stopping = true;
}

void Application::close()
{
    // A handler that answers true keeps the program running, for instance to ask the user first;
    // with no handler it exits at once.
    if (!raiseScriptEvent("onClose"))
        exit();
}

std::string Application::getRelaunchTarget() const
{
    if (m_mobile)
        return {};
    std::string target = g_platform.getProgramFile();
    constexpr std::string_view kOldSuffix = ".old";
    // "client.old" becomes "client"; a name without the suffix stays as it is.
    if (target.size() >= kOldSuffix.size() && target.ends_with(kOldSuffix))
        target.resize(target.size() - kOldSuffix.size());
    return g_platform.fileExists(target) ? target : std::string();
}

void Application::setDiscordPresence(const std::string& details, const std::string& state)
{
    m_richPresence.update(details, state, m_startTime);
}

void Application::clearDiscordPresence()
{
    m_richPresence.clear();
}

bool Application::raiseScriptEvent(std::string_view event, std::optional<int> argument)
{
    if (!g_lua.isInitialized())
        return false;
    g_lua.getGlobalField("g_app", std::string(event));
    if (g_lua.isNil()) {
        // The nil was pushed by the lookup and has to come off again, or each event without a
        // handler would grow the Lua stack.
        g_lua.pop();
        return false;
    }
    int numArgs = 0;
    if (argument) {
        g_lua.pushInteger(*argument);
        numArgs = 1;
    }
    const int results = g_lua.callHandlers(numArgs, -1);
    // The last result decides; a failed handler returns nothing and so handles nothing.
    const bool handled = results > 0 && g_lua.toBoolean(-1);
    g_lua.pop(results);
    return handled;
}
