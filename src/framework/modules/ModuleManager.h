#pragma once

#include "framework/modules/Module.h"

#include <deque>
#include <map>
#include <string>

/// Finds every module description of the modules pack, keeps one `Module` per name, loads the
/// automatic modules by priority and the required ones by name, and unloads and reloads them in an
/// order that respects their dependencies (`g_modules`).
class ModuleManager
{
public:
    void discoverModules();
    ModulePtr discoverModule(const std::string& moduleFile);
    void autoLoadModules(int maxPriority);
    /// Loads a module the client cannot run without; ends the program when that fails.
    void ensureModuleLoaded(const std::string& moduleName);
    void unloadModules();
    void reloadModules();
    void clear();

    ModulePtr getModule(const std::string& moduleName) const;
    /// Loaded modules first, the most recently loaded at the front.
    std::deque<ModulePtr> getModules() const { return m_modules; }

    /// Moves a module to the front of the list when it is loaded, to the back otherwise.
    void updateModuleLoadOrder(const ModulePtr& module);

private:
    std::deque<ModulePtr> m_modules;
    std::multimap<int, ModulePtr> m_autoLoadModules;
};

extern ModuleManager g_modules;
