/*
 * Turns the encrypted descriptions of the modules pack into shared Module objects and drives their
 * loading, unloading and reloading. Discovery comes first, since it fills both the list that
 * lookups by name search and the priority map that automatic loading walks. The list's order
 * matters: updateModuleLoadOrder puts a loaded module in front, so a walk from there meets the
 * latest loaded first.
 */
#include "framework/modules/ModuleManager.h"

#include "framework/core/Logger.h"
#include "framework/crypt/Crypt.h"
#include "framework/lua/LuaInterface.h"
#include "framework/markup/QvMLDocument.h"
#include "framework/resources/ResourceManager.h"

#include <algorithm>
#include <sstream>

ModuleManager g_modules;

void ModuleManager::discoverModules()
{
    m_autoLoadModules.clear();
    for (const std::string& moduleFile : g_resources.getPackModules()) {
        const ModulePtr module = discoverModule(moduleFile);
        if (module && module->isAutoLoad())
            m_autoLoadModules.emplace(module->getAutoLoadPriority(), module);
    }
}

ModulePtr ModuleManager::discoverModule(const std::string& moduleFile)
{
    ModulePtr module;
    try {
        std::istringstream text(g_crypt.decrypt(g_resources.getPackFile(moduleFile)));
        const QvMLDocumentPtr document = QvMLDocument::parse(text, moduleFile);
        const QvMLNodePtr moduleNode = document->at("Module");
        const std::string name = moduleNode->at("name")->value<std::string>();

        // A known name refreshes the existing object instead of replacing it, so pointers held
        // elsewhere stay current.
        module = getModule(name);
        const bool isNew = !module;
        if (isNew)
            module = std::make_shared<Module>(name);
        module->discover(moduleNode);
        // Listed only once discover has returned, so a new module whose description throws never
        // enters m_modules.
        if (isNew)
            m_modules.push_back(module);
    } catch (const std::exception& e) {
        g_logger.error("Unable to discover module from file '{}': {}", moduleFile, e.what());
    }
    return module;
}

void ModuleManager::autoLoadModules(int maxPriority)
{
    for (const auto& [priority, module] : m_autoLoadModules) {
        // The map is sorted by ascending priority and the limit is inclusive: with a maximum of
        // 99, priority 99 still loads and 100 ends the loop.
        if (priority > maxPriority)
            break;
        module->load();
    }
}

void ModuleManager::ensureModuleLoaded(const std::string& moduleName)
{
    const ModulePtr module = getModule(moduleName);
    if (!module || !module->load())
        g_logger.fatal("Unable to load '{}' module", moduleName);
}

void ModuleManager::unloadModules()
{
    // Walks a copy, because a call to updateModuleLoadOrder during an unload would invalidate
    // iterators into m_modules.
    const std::deque<ModulePtr> modules = m_modules;
    for (const ModulePtr& module : modules)
        module->unload();
}

void ModuleManager::reloadModules()
{
    std::deque<ModulePtr> toLoad;
    // A module whose dependents are still loaded waits for a later round; ten rounds untangle any
    // dependency chain the client ships.
    for (int round = 0; round < 10; ++round) {
        const std::deque<ModulePtr> modules = m_modules;
        for (const ModulePtr& module : modules) {
            if (module->isLoaded() && module->isReloadble() && !module->hasDependents()) {
                module->unload();
                // Pushed to the front so that the last unloaded loads first: if B depends on A, B
                // unloads before A and toLoad becomes A, B.
                toLoad.push_front(module);
            }
        }
    }
    for (const ModulePtr& module : toLoad)
        module->load();

    g_lua.getGlobalField("g_modules", "onReload");
    if (g_lua.isNil())
        g_lua.pop();
    else
        g_lua.callHandlers(0, 0);
}

void ModuleManager::clear()
{
    m_modules.clear();
    m_autoLoadModules.clear();
}

ModulePtr ModuleManager::getModule(const std::string& moduleName) const
{
    for (const ModulePtr& module : m_modules)
        if (module->getName() == moduleName)
            return module;
    return nullptr;
}

void ModuleManager::updateModuleLoadOrder(const ModulePtr& module)
{
    const auto it = std::find(m_modules.begin(), m_modules.end(), module);
    // Erased before it is inserted again, so the module keeps a single place in the list.
    if (it != m_modules.end())
        m_modules.erase(it);
    if (module->isLoaded())
        m_modules.push_front(module);
    else
        m_modules.push_back(module);
}
