#include "framework/resources/ResourceManager.h"

#include "framework/core/Logger.h"
#include "framework/platform/Platform.h"

#include <physfs.h>

ResourceManager g_resources;

void ResourceManager::init(const std::string& programPath, const std::string& compactName)
{
    m_compactName = compactName;
    PHYSFS_init(programPath.c_str());
    PHYSFS_permitSymbolicLinks(1);
}

void ResourceManager::terminate()
{
    PHYSFS_deinit();
}

bool ResourceManager::discoverWorkDir(const std::string& markerFile)
{
    const std::string baseDir = PHYSFS_getBaseDir() ? PHYSFS_getBaseDir() : "";
    const std::string candidates[] = {
        g_platform.getWorkingDir(),
        baseDir,
        baseDir + "../",
        baseDir + "../share/" + m_compactName + "/",
    };
    for (const std::string& candidate : candidates) {
        if (!PHYSFS_mount(candidate.c_str(), nullptr, 0))
            continue;
        if (PHYSFS_exists(markerFile.c_str())) {
            g_logger.debug("Found work dir at '{}'", candidate);
            m_workDir = candidate;
            return true;
        }
        PHYSFS_unmount(candidate.c_str());
    }
    return false;
}
