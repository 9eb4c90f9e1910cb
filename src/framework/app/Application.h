#pragma once

#include "framework/app/RichPresence.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The process-wide application object: names, startup arguments, run state and relaunch request;
/// brings the framework's services up and down in a fixed order and raises the application's
/// script events on `g_app`.
class Application
{
public:
    /// Binds the framework for scripts; the program installs it, since the bindings sit above the
    /// application they bind.
    using LuaApiRegistrar = void (*)();

    Application();
    virtual ~Application();

    virtual void init(std::vector<std::string>& args);
    virtual void deinit();
    virtual void terminate();
    virtual void run() = 0;
    virtual void poll();
    virtual void exit();
    virtual void close();

    void setName(std::string name) { m_name = std::move(name); }
    void setCompactName(std::string name) { m_compactName = std::move(name); }
    void setVersion(std::string version) { m_version = std::move(version); }
    const std::string& getName() const { return m_name; }
    const std::string& getCompactName() const { return m_compactName; }
    const std::string& getVersion() const { return m_version; }

    bool isRunning() const { return m_running; }
    bool isStopping() const { return m_stopping; }
    bool isTerminated() const { return m_terminated; }
    bool isMobile() const { return m_mobile; }
    bool isDesktop() const { return !m_mobile; }

    const std::string& getStartupOptions() const { return m_startupOptions; }
    const std::vector<std::string>& getStartupArgs() const { return m_startupArgs; }
    const std::vector<std::string>& getRelaunchArgs() const { return m_relaunchArgs; }
    void setRelaunchArgs(std::vector<std::string> args) { m_relaunchArgs = std::move(args); }
    void setRelaunchOnExit(bool relaunch) { m_relaunchOnExit = relaunch; }
    bool isRelaunchOnExit() const { return m_relaunchOnExit; }
    /// The executable to start after shut-down: this program (a ".old" suffix left by an update cut
    /// off) when that file exists; empty in mobile mode.
    std::string getRelaunchTarget() const;

    /// Seconds since the Unix epoch at `init`.
    int64_t getStartTime() const { return m_startTime; }

    /// The chat client's presence: details line, state line, since the start time.
    void setDiscordPresence(const std::string& details, const std::string& state);
    void clearDiscordPresence();

    void setLuaApiRegistrar(LuaApiRegistrar registrar) { m_luaApiRegistrar = registrar; }
    void registerLuaFunctions();

protected:
    /// Raises one of the application's events on the script table `g_app`; true when a handler
    /// answered with something other than nil or false.
    bool raiseScriptEvent(std::string_view event, std::optional<int> argument = std::nullopt);

    std::string m_name = "application";
    std::string m_compactName = "app";
    std::string m_version;
    std::string m_startupOptions;
    std::vector<std::string> m_startupArgs;
    std::vector<std::string> m_relaunchArgs;
    bool m_running = false;
    // Read by the exit-signal relay on the worker thread as well.
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_terminated{false};
    bool m_mobile = false;
    bool m_relaunchOnExit = false;
    int64_t m_startTime = 0;

private:
    LuaApiRegistrar m_luaApiRegistrar = nullptr;
    RichPresence m_richPresence;
};
