/*
 * Reads a module's description and runs its Lua scripts and handlers, in an environment of its own
 * when it is sandboxed. discover() fills the fields that load() uses; load() brings up the
 * dependencies first, then the scripts, then the load code, while unload() runs the unload code
 * and empties the environment. Both switch the shared global environment of g_lua for a sandboxed
 * module and must switch it back. Other modules are found by name through g_modules.
 */
#include "framework/modules/Module.h"

#include "framework/core/Logger.h"
#include "framework/lua/LuaInterface.h"
#include "framework/markup/QvMLNode.h"
#include "framework/modules/ModuleManager.h"
#include "framework/util/path.h"
#include "framework/util/time.h"

#include <algorithm>
#include <fmt/format.h>

namespace {
/// The client has no developer mode, so developer-only modules never load.
constexpr bool kDeveloperMode = false;

std::vector<std::string> readList(const QvMLNodePtr& node)
{
    std::vector<std::string> items;
    if (!node)
        return items;
    for (const QvMLNodePtr& child : node->children())
        items.push_back(child->value<std::string>());
    return items;
}
} // namespace

Module::Module(std::string name) : m_name(std::move(name))
{
    m_sandboxEnv = g_lua.newSandboxEnv();
}

Module::~Module()
{
    g_lua.unref(m_sandboxEnv);
}

// Flags are overwritten but lists are appended to, so a second call on the same module would
// repeat their entries.
void Module::discover(const QvMLNodePtr& moduleNode)
{
    m_autoLoad = moduleNode->valueAt<bool>("autoload", false);
    m_reloadable = moduleNode->valueAt<bool>("reloadable", true);
    m_sandboxed = moduleNode->valueAt<bool>("sandboxed", false);
    m_autoLoadPriority = moduleNode->valueAt<int>("autoload-priority", 9999);
    m_developerOnly = moduleNode->valueAt<bool>("developer-only", false);

    for (std::string& dependency : readList(moduleNode->get("dependencies")))
        m_dependencies.push_back(std::move(dependency));

    if (const QvMLNodePtr scripts = moduleNode->get("scripts")) {
        // Entries are relative to the description they stand in.
        for (const QvMLNodePtr& script : scripts->children())
            m_scripts.push_back(stdext::resolve_path(script->value<std::string>(), scripts->source()));
    }

    for (std::string& name : readList(moduleNode->get("load-later")))
        m_loadLaterModules.push_back(std::move(name));

    // Lua takes a chunk name starting with '@' as a file name, so errors in the code point at the
    // description and the tag. A missing tag leaves `code` empty, which load() and unload() skip.
    const auto readCode = [&moduleNode](const std::string& tag, Code& code) {
        if (const QvMLNodePtr node = moduleNode->get(tag))
            code = {fmt::format("@{}:[{}]", node->source(), node->tag()), node->value<std::string>()};
    };
    readCode("@onLoad", m_loadCode);
    readCode("@onUnload", m_unloadCode);
}

// Sets package.loaded[name] to the environment or to nil, so that Lua's require() finds a loaded
// module under its name.
void Module::publishEnvironment(bool published)
{
    g_lua.getGlobalField("package", "loaded");
    if (published)
        g_lua.getRef(m_sandboxEnv);
    else
        g_lua.pushNil();
    g_lua.setField(m_name);
    g_lua.pop();
}

void Module::runCode(const Code& code)
{
    g_lua.loadBuffer(code.text, code.chunkName);
    if (m_sandboxed) {
        g_lua.getRef(m_sandboxEnv);
        g_lua.setEnv();
    }
    g_lua.safeCall(0, 0);
}

bool Module::load()
{
    if (m_loaded)
        return true;
    if (m_developerOnly && !kDeveloperMode)
        return false;

    const int64_t startTime = stdext::systime_millis();
    try {
        publishEnvironment(true);

        for (const std::string& dependencyName : m_dependencies) {
            if (dependencyName == m_name)
                stdext::throw_exception("cannot depend on itself");
            const ModulePtr dependency = g_modules.getModule(dependencyName);
            if (!dependency)
                stdext::throw_exception(fmt::format("dependency '{}' was not found", dependencyName));
            // Without this, two modules naming each other would load each other endlessly, as
            // m_loaded is set only after the dependencies: if A needs B and B needs A, loading A
            // stops here.
            if (dependency->isDependent(m_name, true))
                stdext::throw_exception(
                    fmt::format("dependency '{}' is recursively depending on itself", dependencyName));
            if (!dependency->isLoaded() && !dependency->load())
                stdext::throw_exception(fmt::format("dependency '{}' has failed to load", dependencyName));
        }

        // Switched only after the dependencies, since a sandboxed dependency's load() ends by
        // setting the global environment back.
        if (m_sandboxed)
            g_lua.setGlobalEnvironment(m_sandboxEnv);

        for (const std::string& script : m_scripts) {
            g_lua.loadScript(script);
            g_lua.safeCall(0, 0);
        }

        if (!m_loadCode.text.empty())
            runCode(m_loadCode);

        if (m_sandboxed)
            g_lua.setGlobalEnvironment(g_lua.getGlobalEnvironmentRef());

        // Set before the loop below, so that two modules listing each other under load-later find
        // the other loaded and stop.
        m_loaded = true;
        m_loadTime = stdext::systime_millis() - startTime;
        g_modules.updateModuleLoadOrder(selfAs<Module>());

        // A later module that is missing or returns false from load() does not make this load()
        // fail.
        for (const std::string& name : m_loadLaterModules) {
            const ModulePtr module = g_modules.getModule(name);
            if (!module)
                g_logger.error("Unable to find module '{}' required by '{}'", name, m_name);
            else if (!module->isLoaded())
                module->load();
        }
    } catch (const std::exception& e) {
        publishEnvironment(false);
        if (m_sandboxed)
            g_lua.setGlobalEnvironment(g_lua.getGlobalEnvironmentRef());
        g_logger.error("Unable to load module '{}': {}", m_name, e.what());
        return false;
    }
    return true;
}

void Module::unload()
{
    if (!m_loaded)
        return;
    try {
        if (m_sandboxed)
            g_lua.setGlobalEnvironment(m_sandboxEnv);
        if (!m_unloadCode.text.empty())
            runCode(m_unloadCode);
        if (m_sandboxed)
            g_lua.setGlobalEnvironment(g_lua.getGlobalEnvironmentRef());
    } catch (const std::exception& e) {
        // An error in the unload code is only logged; the module is still unloaded below.
        if (m_sandboxed)
            g_lua.setGlobalEnvironment(g_lua.getGlobalEnvironmentRef());
        g_logger.error("Unable to unload module '{}': {}", m_name, e.what());
    }

    // The table is emptied, not replaced, so m_sandboxEnv stays valid for the next load().
    g_lua.getRef(m_sandboxEnv);
    g_lua.clearTable();
    g_lua.pop();

    publishEnvironment(false);
    m_loaded = false;
    g_modules.updateModuleLoadOrder(selfAs<Module>());
}

// Does not ask canReload(); on a module that is not loaded, unload() returns at once and this is a
// plain load().
bool Module::reload()
{
    unload();
    return load();
}

bool Module::canReload()
{
    return m_reloadable && !hasDependents();
}

bool Module::canUnload()
{
    return m_loaded && m_reloadable && !hasDependents();
}

bool Module::isDependent(const std::string& name, bool recursive)
{
    std::vector<std::string> visited;
    return isDependent(name, recursive, visited);
}

// Looks at the direct dependencies first, then asks them in turn. `visited` is shared by all
// branches: if A needs B and C, which both need D, D is searched once.
bool Module::isDependent(const std::string& name, bool recursive, std::vector<std::string>& visited)
{
    if (std::find(m_dependencies.begin(), m_dependencies.end(), name) != m_dependencies.end())
        return true;
    if (!recursive)
        return false;
    // A cycle among other modules must not recurse for ever: every module is asked once.
    visited.push_back(m_name);
    for (const std::string& dependencyName : m_dependencies) {
        if (std::find(visited.begin(), visited.end(), dependencyName) != visited.end())
            continue;
        const ModulePtr dependency = g_modules.getModule(dependencyName);
        if (dependency && dependency->isDependent(name, true, visited))
            return true;
    }
    return false;
}

bool Module::hasDependents()
{
    for (const ModulePtr& module : g_modules.getModules())
        if (module->isLoaded() && module->isDependent(m_name, false))
            return true;
    return false;
}

int Module::getSandbox(LuaInterface* lua)
{
    lua->getRef(m_sandboxEnv);
    // Tells Lua that one value, the environment, was left on the stack as the result.
    return 1;
}
