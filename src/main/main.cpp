#include "ProgramIdentity.h"

#include "framework/app/BuildInfo.h"
#include "framework/app/GraphicalApplication.h"
#include "framework/core/Logger.h"
#include "framework/resources/ResourceManager.h"
#include "framework/util/time.h"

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
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);

    g_app.setName(std::string(ProgramIdentity::kLongName));
    g_app.setCompactName(std::string(ProgramIdentity::kCompactName));
    g_app.init(args);

    // The work directory is not known yet, so the log lies in the process's current directory.
    g_logger.setLogFile(fmt::format("{}{}.log", g_resources.getWorkDir(), g_app.getCompactName()));
    g_logger.info("{} {} ({})", g_app.getName(), BuildInfo::arch(), BuildInfo::date());

    if (!g_resources.discoverWorkDir(std::string(ProgramIdentity::kWorkDirMarker)))
        g_logger.fatal("Failed to discover the working directory.");

    logBanner();

    const int64_t loadStart = stdext::systime_millis();
    g_logger.info("Load time: {}ms", stdext::systime_millis() - loadStart);

    g_app.run();

    g_app.deinit();
    g_app.terminate();
    return 0;
}
