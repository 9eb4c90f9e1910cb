#include "ProgramIdentity.h"

#include "client/app/Client.h"
#include "client/game/Game.h"

#include "framework/app/BuildInfo.h"
#include "framework/app/GraphicalApplication.h"
#include "framework/config/BackupRestore.h"
#include "framework/config/ConfigManager.h"
#include "framework/core/Logger.h"
#include "framework/graphics/Graphics.h"
#include "framework/http/Http.h"
#include "framework/luaapi/FrameworkLuaApi.h"
#include "framework/modules/ModuleManager.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"
#include "framework/ui/UIManager.h"
#include "framework/util/time.h"
#include "framework/window/Mouse.h"

#include <string>
#include <vector>

namespace {

void logBanner()
{
    g_logger.info("Version: {}.{}.{} ({} @ {})", ProgramIdentity::kVersionMajor, ProgramIdentity::kVersionSeason,
                  ProgramIdentity::kVersionPatch, ProgramIdentity::kBuildCommit, ProgramIdentity::kReleaseName);
    g_logger.info("Build: {}", ProgramIdentity::kBuildTag);
    g_logger.info("Build type: {}", BuildInfo::type());
    g_logger.info("Allocator: {}", ProgramIdentity::kAllocator);
    g_logger.info("CPU: {}", g_platform.getCPUName());
    g_logger.info("GPU: {}", g_graphics.getRenderer());
    g_logger.info("Renderer: OpenGL {}", g_graphics.getVersion());
    g_logger.info("Lua: {}", ProgramIdentity::kLuaVersion);
}

/// Loads the game's data files and records their digests, then mounts the data pack (extracted afresh
/// into the write directory) and the modules pack (kept in memory).
void loadDataFiles()
{
    Client::loadDataFiles();
    // An older extraction goes first, so no file of an older data pack survives.
    g_resources.deleteDirectory("data");
    g_resources.loadPack(std::string(ProgramIdentity::kDataPack), "data", false, false);
    if (!g_resources.addSearchPath(fmt::format("{}/data", g_resources.getWriteDir()), true))
        g_logger.fatal("Failed to find the data folder.");
    g_resources.loadPack(std::string(ProgramIdentity::kModulesPack), "modules", true, true);
}

/// The module waves: the automatic modules in three priority bands around the modules the client
/// cannot run without.
void loadModules()
{
    g_modules.discoverModules();
    g_modules.autoLoadModules(99);
    g_modules.ensureModuleLoaded("corelib");
    g_modules.ensureModuleLoaded("gamelib");
    // The client's styles, before the modules that make their windows from them.
    for (const std::string& file : g_resources.getPackModuleFiles(std::string(ProgramIdentity::kStylesModule)))
        if (g_resources.isFileType(file, "qvui"))
            g_ui.importStyle(file);
    g_modules.autoLoadModules(499);
    g_modules.ensureModuleLoaded("client");
    g_mouse.loadCursors(std::string(ProgramIdentity::kCursorsFile));
    g_modules.autoLoadModules(999);
    g_modules.ensureModuleLoaded("game_interface");
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);

    g_app.setName(std::string(ProgramIdentity::kLongName));
    g_app.setCompactName(std::string(ProgramIdentity::kCompactName));
    g_app.setLuaApiRegistrar(&registerFrameworkLuaApi);
    g_app.init(args);
    Client::init(args);

    g_platform.computeMachineId();
    g_http.init();

    // The work directory is not known yet, so the log lies in the process's current directory.
    g_logger.setLogFile(fmt::format("{}{}.log", g_resources.getWorkDir(), g_app.getCompactName()));
    g_logger.info("{} {} ({})", g_app.getName(), BuildInfo::arch(), BuildInfo::date());

    if (!g_resources.discoverWorkDir(std::string(ProgramIdentity::kWorkDirMarker)))
        g_logger.fatal("Failed to discover the working directory.");

    g_game.setVersion(ProgramIdentity::kVersionMajor, ProgramIdentity::kVersionSeason, ProgramIdentity::kVersionPatch);
    g_game.setBuildCommit(std::string(ProgramIdentity::kBuildCommit));

    logBanner();

    const int64_t loadStart = stdext::systime_millis();
    g_resources.setupUserWriteDir(fmt::format("{}/", g_app.getCompactName()));
    restoreFromBackup();
    g_configs.loadSettings(std::string(ProgramIdentity::kSettingsFile));
    loadDataFiles();
    Client::checkDataFiles();
    // What a self-update leaves behind.
    g_resources.removeFilesByExt(g_resources.getWorkDir(), ".exe.old");
    g_resources.removeFilesByExt(g_resources.getWorkDir(), ".dll.old");
    loadModules();
    g_logger.info("Load time: {}ms", stdext::systime_millis() - loadStart);

    g_app.run();

    g_app.deinit();
    g_http.terminate();
    Client::terminate();
    g_app.terminate();

    if (g_app.isRelaunchOnExit()) {
        if (const std::string target = g_app.getRelaunchTarget(); !target.empty())
            g_platform.spawnProcess(target, g_app.getRelaunchArgs());
    }
    return 0;
}
