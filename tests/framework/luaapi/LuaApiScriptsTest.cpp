/*
 * Runs one Lua script per test parameter, each against services started anew for it. SetUp first
 * prepares the files on disk, then starts resources, configs and the Lua state, and discovers
 * modules last, once the API they depend on is registered. Scripts control time, the dispatcher
 * and the captured output through the `test` table, whose functions act on the fixture's members
 * and the global services. A separate death test covers the fatal log level, which ends the
 * process.
 */
#include "framework/config/ConfigManager.h"
#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/crypt/CryptSettings.h"
#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/luaapi/FrameworkLuaApi.h"
#include "framework/markup/QvUIVariables.h"
#include "framework/modules/ModuleManager.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include "support/LuaScriptFile.h"
#include "support/PackWriter.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// The log lines after the first `count` of the history.
std::vector<std::string> logLinesSince(int count)
{
    std::vector<std::string> lines;
    const auto history = g_logger.history();
    // A negative count is raised to 0 before the cast; cast directly, -1 would become a huge index
    // and give no lines. With five lines logged, a count of 3 returns the last two, and a count
    // past the end returns an empty list.
    for (size_t i = size_t(std::max(count, 0)); i < history.size(); ++i)
        lines.push_back(history[i].line);
    return lines;
}

/// A client as far as the framework's script API needs one: a work directory with a modules pack of
/// two small modules, a write directory under a temporary home, a clock the scripts move by hand,
/// and a Lua state with the whole framework registered. Each script exercises one `g_` table and
/// fails through `assert`; the table `test` gives it the controls a test needs.
class LuaApiScriptTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_temp.path() / "home");
        fs::create_directories(m_temp.path() / "work");
        // The user write directory is placed under HOME, so this keeps the test out of the real
        // home directory. The last argument replaces a value that is already set.
        setenv("HOME", (m_temp.path() / "home").c_str(), 1);
        fs::current_path(m_temp.path() / "work");
        writeModulesPack();
        std::ofstream(m_temp.path() / "work" / "Velmora.spr") << "marker";

        // The clock reads m_now, so time stands still until a script calls `test.advance`. The
        // update() below takes the first reading.
        g_clock = Clock([this] { return m_now; });
        g_clock.update();
        g_qvUIVars.setQvUIVar("accent", "#ff0000");

        g_resources.init(g_platform.getProgramFile(), "velmora");
        // These assertions return from SetUp at once, so a failed step leaves the services after
        // it unstarted. They depend on the marker and the pack written above.
        ASSERT_TRUE(g_resources.discoverWorkDir("Velmora.spr"));
        ASSERT_TRUE(g_resources.setupUserWriteDir("velmora/"));
        ASSERT_NE(g_resources.loadPack("Velmora.mod", "modules", true, true), 0);
        g_configs.init();
        g_lua.init();
        registerFrameworkLuaApi();
        registerTestControls();
        g_modules.discoverModules();
    }

    void TearDown() override
    {
        // Dropped first, since a log hook that leads into Lua must not fire once the state is
        // closed.
        g_logger.setOnLog(nullptr);
        // Modules go while the state is still open, because their unload hooks are Lua code.
        g_modules.clear();
        g_configs.terminate();
        g_lua.closeLuaState();
        g_resources.terminate();
        g_qvUIVars.clear();
    }

    void writeModulesPack()
    {
        PackWriter pack(0x0102, crypt_settings::fileKey());
        // The two modules differ on purpose: alpha is sandboxed, loads automatically and sets
        // `secret` in its script, while beta has no script and refuses reloading. The hooks of
        // both append to `events`, which the fixture does not create, so a script has to define
        // that table before it loads or unloads them.
        pack.folder("alpha")
            .file("alpha.qvmod", "Module\n"
                                 "  name: alpha\n"
                                 "  sandboxed: true\n"
                                 "  autoload: true\n"
                                 "  autoload-priority: 5\n"
                                 "  scripts: [main]\n"
                                 "  @onLoad: table.insert(events, 'load alpha')\n"
                                 "  @onUnload: table.insert(events, 'unload alpha')\n")
            .file("main.lua", "secret = 42\n");
        pack.folder("beta").file("beta.qvmod", "Module\n"
                                               "  name: beta\n"
                                               "  reloadable: false\n"
                                               "  @onLoad: table.insert(events, 'load beta')\n"
                                               "  @onUnload: table.insert(events, 'unload beta')\n");
        pack.save((m_temp.path() / "work" / "Velmora.mod").string());
    }

    void registerTestControls()
    {
        g_lua.registerGlobalTable("test");
        g_lua.bindSingletonFunction("test", "poll", [] { g_dispatcher.poll(); });
        g_lua.bindSingletonFunction("test", "advance", [this](int millis) {
            // Turns milliseconds into the microseconds of m_now: 250 adds 250,000. Widening before
            // the multiplication matters, since 3,000,000 ms would overflow a 32-bit int. The
            // clock shows the new time only after update().
            m_now += int64_t(millis) * 1000;
            g_clock.update();
        });
        // Google Test allows one stderr capture at a time, so a script must call `capturedStderr`
        // before it starts another.
        g_lua.bindSingletonFunction("test", "captureStderr", [] { testing::internal::CaptureStderr(); });
        g_lua.bindSingletonFunction("test", "capturedStderr", [] { return testing::internal::GetCapturedStderr(); });
        g_lua.bindSingletonFunction("test", "log", [] { return logLinesSince(0); });
        g_lua.bindSingletonFunction("test", "logSince", [](int count) { return logLinesSince(count); });
        // The trailing slash lets a script append a file name directly.
        g_lua.bindSingletonFunction("test", "tempDir", [this] { return m_temp.path().string() + "/"; });
    }

    TempDir m_temp;
    int64_t m_now = 0;
};

TEST_P(LuaApiScriptTest, Runs)
{
    runLuaScriptFile(VELMORA_LUAAPI_SCRIPTS, GetParam());
}

// The parameter doubles as the test's name suffix, so each value must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(FrameworkLuaApi, LuaApiScriptTest,
                         ::testing::Values("globals", "g_platform", "g_app", "g_crypt", "g_clock", "g_configs",
                                           "g_logger", "g_modules", "g_dispatcher", "g_resources"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

/// The one level that ends the program: it cannot run inside a script test.
TEST(LuaApiFatalTest, LoggerFatalEndsTheProgram)
{
    // The statement runs in a child process, so the Lua state it opens does not reach the other
    // tests. The exit code and the child's stderr must both match.
    EXPECT_EXIT(
        {
            g_lua.init();
            registerFrameworkLuaApi();
            g_lua.loadBuffer("g_logger.fatal('the end')", "@fatal");
            g_lua.safeCall(0, 0);
        },
        ::testing::ExitedWithCode(255), "FATAL ERROR: the end");
}

} // namespace
