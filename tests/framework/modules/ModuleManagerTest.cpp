/*
 * Drives discovery, loading, unloading and reloading of modules through the global managers. A
 * test describes its modules as text, has them written into a pack and mounted, then compares the
 * Lua list filled by the modules' hooks with the expected order. Failures are read from the log,
 * because load() itself answers just true or false. The managers are shared by the whole process,
 * so TearDown takes them down in the reverse of the order in which start() brought them up:
 * modules, Lua state, resources.
 */
#include "framework/modules/ModuleManager.h"
#include "framework/core/Logger.h"
#include "framework/crypt/CryptSettings.h"
#include "framework/lua/LuaInterface.h"
#include "framework/lua/LuaValueCasts.h"
#include "framework/markup/QvMLDocument.h"
#include "framework/modules/Module.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include "support/PackWriter.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

// One entry of the pack. Entries of the same folder must stand next to each other in the list,
// because start() opens a folder whenever the name differs from that of the entry before.
struct ModuleFile
{
    std::string folder;
    std::string name;
    std::string text;
};

/// A client with a modules pack made of the given files, mounted through `g_resources`, and a fresh
/// Lua state that records what the modules do in the global list `events`.
class ModuleManagerTest : public ::testing::Test
{
protected:
    // Must stay a void function, since the ASSERT macros return from it. Such a return ends
    // start() alone, and the calling test carries on after it.
    void start(const std::vector<ModuleFile>& files)
    {
        fs::create_directories(m_temp.path() / "home");
        fs::create_directories(m_temp.path() / "work");
        // HOME and the working directory belong to the whole process. Both are set before
        // g_resources is initialised, so that paths derived from them fall inside the temporary
        // directory.
        setenv("HOME", (m_temp.path() / "home").c_str(), 1);
        fs::current_path(m_temp.path() / "work");

        PackWriter pack(0x0102, crypt_settings::fileKey());
        std::string folder;
        for (const ModuleFile& file : files) {
            if (file.folder != folder)
                pack.folder(folder = file.folder);
            pack.file(file.name, file.text);
        }
        // The pack and the marker have to be on disk before discoverWorkDir() and loadPack() are
        // asked for them by name.
        pack.save((m_temp.path() / "work" / "Velmora.mod").string());
        std::ofstream(m_temp.path() / "work" / "Velmora.spr") << "marker";

        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.discoverWorkDir("Velmora.spr"));
        ASSERT_TRUE(g_resources.setupUserWriteDir("velmora/"));
        ASSERT_NE(g_resources.loadPack("Velmora.mod", "modules", true, true), 0);
        g_lua.init();
        // The hooks call table.insert on this list, so it has to exist before the first module
        // loads.
        g_lua.loadBuffer("events = {}", "@setup");
        g_lua.safeCall(0, 0);
        g_modules.discoverModules();
    }

    void TearDown() override
    {
        g_modules.clear();
        g_lua.closeLuaState();
        g_resources.terminate();
    }

    static std::vector<std::string> events()
    {
        g_lua.getGlobal("events");
        return g_lua.popValue<std::vector<std::string>>();
    }

    // Needs at least one logged line, and must be asked right after the step under test, because
    // any later message takes the last place.
    static std::string lastLogLine() { return g_logger.history().back().line; }

    // Names in the order of the manager's own list, which changes as modules load.
    static std::vector<std::string> moduleOrder()
    {
        std::vector<std::string> names;
        for (const ModulePtr& module : g_modules.getModules())
            names.push_back(module->getName());
        return names;
    }

    /// A module description recording its load and unload in `events`.
    static ModuleFile module(const std::string& name, const std::string& keys)
    {
        // The keys go in verbatim between the name and the hooks, so each key line needs its two
        // leading spaces and its line break. With "base" and no keys the text is "Module", "
        // name: base" and the two hook lines. The name also serves as folder and as file stem.
        return {name, name + ".qvmod",
                "Module\n  name: " + name + "\n" + keys + "  @onLoad: table.insert(events, 'load " + name +
                    "')\n  @onUnload: table.insert(events, 'unload " + name + "')\n"};
    }

    // Destroyed after TearDown has run, so the directory object outlives g_resources.terminate().
    TempDir m_temp;
};

TEST_F(ModuleManagerTest, AutomaticModulesLoadInPriorityWavesAndRequiredOnesByName)
{
    start({module("early", "  autoload: true\n  autoload-priority: 10\n"),
           module("middle", "  autoload: true\n  autoload-priority: 300\n"),
           module("same", "  autoload: true\n  autoload-priority: 300\n"), module("never", "  autoload: true\n"),
           module("required", "")});

    // The argument is an inclusive upper limit on the priority: 10 falls within 99, 300 does not.
    // The next call, with 499, adds the two modules at 300 and does not run "early" a second time.
    g_modules.autoLoadModules(99);
    EXPECT_THAT(events(), ElementsAre("load early"));
    g_modules.autoLoadModules(499);
    EXPECT_THAT(events(), ElementsAre("load early", "load middle", "load same"));
    // "required" has no autoload key, so asking for it by name is what loads it.
    g_modules.ensureModuleLoaded("required");
    EXPECT_TRUE(g_modules.getModule("required")->isLoaded());
    EXPECT_FALSE(g_modules.getModule("never")->isLoaded());
    // Without a priority key the value is 9999, above both limits used here, which is why "never"
    // is still unloaded.
    EXPECT_EQ(g_modules.getModule("never")->getAutoLoadPriority(), 9999);
    // A loaded module moves to the front of the list. Loading early, middle, same and required in
    // turn therefore gives the reverse order, with the unloaded "never" left at the end.
    EXPECT_THAT(moduleOrder(), ElementsAre("required", "same", "middle", "early", "never"));

    // Discovering again rebuilds the table without duplicating modules.
    g_modules.discoverModules();
    EXPECT_EQ(g_modules.getModules().size(), 5u);
}

TEST_F(ModuleManagerTest, DependenciesLoadFirstUnloadLastAndReloadInOrder)
{
    start({module("base", ""), module("top", "  dependencies: [base]\n"),
           module("fixed", "  reloadable: false\n  dependencies: [base]\n")});
    ASSERT_TRUE(g_modules.getModule("top")->load());
    EXPECT_THAT(events(), ElementsAre("load base", "load top"));
    // "base" moved to the front first and "top" then went before it, so a dependent stands ahead
    // of what it needs. Unloading follows this order.
    EXPECT_THAT(moduleOrder(), ElementsAre("top", "base", "fixed"));
    // "top" is loaded and depends on "base", which blocks unloading it.
    EXPECT_FALSE(g_modules.getModule("base")->canUnload());

    // This is a Lua global that shares its name with the C++ manager. Its onReload hook adds an
    // event, which shows that the hook runs after the last module is back.
    g_lua.loadBuffer("g_modules = { onReload = function() table.insert(events, 'reloaded') end }", "@test");
    g_lua.safeCall(0, 0);
    g_modules.reloadModules();
    EXPECT_THAT(events(),
                ElementsAre("load base", "load top", "unload top", "unload base", "load base", "load top", "reloaded"));

    // A module that cannot reload keeps what it depends on loaded.
    ASSERT_TRUE(g_modules.getModule("fixed")->load());
    g_modules.reloadModules();
    EXPECT_THAT(events().back(), "reloaded");
    EXPECT_TRUE(g_modules.getModule("base")->isLoaded());
    EXPECT_FALSE(g_modules.getModule("fixed")->canReload());

    // The second reload unloaded and reloaded "top" alone, which put it in front of "fixed".
    g_modules.unloadModules();
    const std::vector<std::string> all = events();
    // events() holds the whole history, so just the last three entries belong to this unload.
    // Loading "fixed" made the list fixed, top, base; reloading "top" made it top, fixed, base.
    EXPECT_THAT(std::vector<std::string>(all.end() - 3, all.end()),
                ElementsAre("unload top", "unload fixed", "unload base"));
}

TEST_F(ModuleManagerTest, FailedLoadsAreLoggedAndLeaveTheModuleUnloaded)
{
    start({module("selfish", "  dependencies: [selfish]\n"),
           module("ping", "  dependencies: [pong]\n"),
           module("pong", "  dependencies: [ping]\n"),
           module("lonely", "  dependencies: [nobody]\n"),
           module("broken", "  scripts: [boom]\n"),
           {"broken", "boom.lua", "error('kaboom')"},
           module("hopeful", "  load-later: [ghost]\n")});

    struct Case
    {
        const char* module;
        const char* message;
    };
    const Case cases[] = {
        {"selfish", "Unable to load module 'selfish': cannot depend on itself"},
        {"ping", "Unable to load module 'ping': dependency 'pong' is recursively depending on itself"},
        {"lonely", "Unable to load module 'lonely': dependency 'nobody' was not found"},
        {"broken", "Unable to load module 'broken': "},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(g_modules.getModule(c.module)->load()) << c.module;
        EXPECT_THAT(lastLogLine(), HasSubstr(c.message));
        EXPECT_FALSE(g_modules.getModule(c.module)->isLoaded());
        // A failed load must leave no entry under the module's name in package.loaded. The two
        // lookups leave two values on the Lua stack, hence pop(2).
        g_lua.getGlobalField("package", "loaded");
        g_lua.getField(c.module);
        EXPECT_TRUE(g_lua.isNil()) << c.module;
        g_lua.pop(2);
    }
    // Works because "broken" is the last case, so its message is still the newest line.
    EXPECT_THAT(lastLogLine(), HasSubstr("kaboom"));

    // A missing load-later module is logged but does not fail the load, unlike the missing
    // dependency of "lonely".
    EXPECT_TRUE(g_modules.getModule("hopeful")->load());
    EXPECT_THAT(g_logger.history()[g_logger.history().size() - 1].line,
                HasSubstr("[Error] Unable to find module 'ghost' required by 'hopeful'"));
}

TEST_F(ModuleManagerTest, ALoadEndedByAStandardExceptionIsLoggedAndUndone)
{
    start({});
    // Not held by a shared pointer, the module cannot take its place in the load order: the
    // standard library's exception, not one of the framework's, ends the load.
    Module orphan("orphan");
    // The sandbox gives this load an environment of its own, which has to be undone when the load
    // fails; the last lookup of "events" checks that.
    std::istringstream text("Module\n  name: orphan\n  sandboxed: true\n  @onLoad: table.insert(events, 'ran')\n");
    orphan.discover(QvMLDocument::parse(text, "orphan.qvmod")->at("Module"));

    // Starts as true so that the check for false proves load() returned a value.
    bool loaded = true;
    EXPECT_NO_THROW(loaded = orphan.load());
    EXPECT_FALSE(loaded);
    EXPECT_THAT(lastLogLine(), HasSubstr("Unable to load module 'orphan': bad_weak_ptr"));
    g_lua.getGlobalField("package", "loaded");
    g_lua.getField("orphan");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop(2);
    g_lua.getGlobal("events"); // the global environment is the active one again
    EXPECT_TRUE(g_lua.isTable());
    g_lua.pop();
}

TEST_F(ModuleManagerTest, SandboxedModulesKeepTheirGlobalsToThemselves)
{
    start({module("boxed", "  sandboxed: true\n  scripts: [main]\n"), {"boxed", "main.lua", "secret = 42"}});
    const ModulePtr boxed = g_modules.getModule("boxed");
    ASSERT_TRUE(boxed->load());

    g_lua.getGlobal("secret");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();
    // The entry in package.loaded gives access to the module's own globals, so "secret" is found
    // there and not in the global table. popInteger() removes the number, leaving two values to
    // pop.
    g_lua.getGlobalField("package", "loaded");
    g_lua.getField("boxed");
    g_lua.getField("secret");
    EXPECT_EQ(g_lua.popInteger(), 42);
    g_lua.pop(2);

    boxed->unload();
    boxed->getSandbox(&g_lua);
    // A nil key starts the traversal at the first entry. A false answer straight away means that
    // unload() emptied the sandbox; next() has then consumed the key, and one value is left to
    // pop.
    g_lua.pushNil();
    EXPECT_FALSE(g_lua.next(-2));
    g_lua.pop();
}

TEST_F(ModuleManagerTest, BadDescriptionsAreReportedAndDiscoveryGoesOn)
{
    start({module("good", ""),
           module("lettered", "  autoload: true\n  autoload-priority: soon\n"),
           {"nameless", "nameless.qvmod", "Module\n  autoload: true\n"}});
    EXPECT_NE(g_modules.getModule("good"), nullptr);
    EXPECT_EQ(g_modules.getModule("lettered"), nullptr);
    const auto history = g_logger.history();
    const auto discoveryErrors = std::count_if(history.begin(), history.end(), [](const Logger::LogMessage& entry) {
        return entry.line.find("Unable to discover module from file '/modules/") != std::string::npos;
    });
    // One error for the priority "soon", which is not a number, and one for the description
    // without a name.
    EXPECT_EQ(discoveryErrors, 2);
    // The lettered module still sits in the automatic table, at the default priority; once loaded
    // it joins the list.
    g_modules.autoLoadModules(9998);
    EXPECT_EQ(g_modules.getModule("lettered"), nullptr);
    g_modules.autoLoadModules(9999);
    ASSERT_NE(g_modules.getModule("lettered"), nullptr);
    EXPECT_TRUE(g_modules.getModule("lettered")->isLoaded());
}

using ModuleManagerDeathTest = ModuleManagerTest;

TEST_F(ModuleManagerDeathTest, AMissingRequiredModuleEndsTheProgram)
{
    start({module("present", "")});
    // The statement runs in a child process, so this process and its fixture go on to TearDown.
    // The text is matched against what the child wrote to standard error.
    EXPECT_EXIT(g_modules.ensureModuleLoaded("absent"), ::testing::ExitedWithCode(255),
                "Unable to load 'absent' module");
}

} // namespace
