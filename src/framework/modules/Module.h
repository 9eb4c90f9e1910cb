#pragma once

#include "framework/core/LuaObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LuaInterface;
class QvMLNode;
using QvMLNodePtr = std::shared_ptr<QvMLNode>;

/// One Lua module: what its ".qvmod" description says, whether it is loaded, and its private
/// environment (the sandbox). Loading runs its dependencies, scripts and load code; unloading runs
/// its unload code and empties the environment.
class Module : public LuaObject
{
public:
    explicit Module(std::string name);
    ~Module() override;

    /// Reads the keys of a description's "Module" node; a bad typed value throws QvMLException.
    void discover(const QvMLNodePtr& moduleNode);

    bool load();
    void unload();
    bool reload();

    bool canReload();
    bool canUnload();
    /// Whether this module depends on `name`, directly or (when `recursive`) through the
    /// dependencies the module manager knows.
    bool isDependent(const std::string& name, bool recursive = true);
    /// Whether a loaded module depends directly on this one.
    bool hasDependents();

    bool isLoaded() const { return m_loaded; }
    bool isAutoLoad() const { return m_autoLoad; }
    /// The misspelling is the name scripts have always called.
    bool isReloadble() const { return m_reloadable; }
    bool isSandboxed() const { return m_sandboxed; }
    bool isDeveloperOnly() const { return m_developerOnly; }
    const std::string& getName() const { return m_name; }
    int getAutoLoadPriority() const { return m_autoLoadPriority; }
    int64_t getLoadTime() const { return m_loadTime; }
    const std::vector<std::string>& getDependencies() const { return m_dependencies; }
    const std::vector<std::string>& getScripts() const { return m_scripts; }
    const std::vector<std::string>& getLoadLaterModules() const { return m_loadLaterModules; }

    /// Pushes the module's environment table; one result.
    int getSandbox(LuaInterface* lua);

private:
    struct Code
    {
        std::string chunkName;
        std::string text;
    };

    bool isDependent(const std::string& name, bool recursive, std::vector<std::string>& visited);
    void publishEnvironment(bool published);
    void runCode(const Code& code);

    std::string m_name;
    bool m_loaded = false;
    bool m_autoLoad = false;
    bool m_reloadable = false;
    bool m_sandboxed = false;
    bool m_developerOnly = false;
    int m_autoLoadPriority = 9999;
    int m_sandboxEnv = -1; ///< registry reference of the environment table
    Code m_loadCode;
    Code m_unloadCode;
    std::vector<std::string> m_dependencies;
    std::vector<std::string> m_scripts;
    std::vector<std::string> m_loadLaterModules;
    int64_t m_loadTime = 0;
};

using ModulePtr = std::shared_ptr<Module>;
