/*
 * Sets up the PhysFS search path and write directory and translates between script paths, virtual
 * paths and real ones. `init` has to run first, since the directory methods call PhysFS and
 * `discoverWorkDir` uses the name stored there. `m_searchPaths` records what `addSearchPath`
 * mounted, in search order, and `setWriteDir` keeps it in step when the write directory changes.
 * Lookups by relative path depend on the running script's directory and therefore on the main
 * thread.
 */
#include "framework/resources/ResourceManager.h"

#include "framework/util/exception.h"

#include "framework/core/Logger.h"
#include "framework/platform/Platform.h"
#include "framework/util/string.h"

#include <algorithm>
#include <physfs.h>

ResourceManager g_resources;

// Fetching the code clears it in PhysFS, so this is called once per failure and straight after it.
std::string ResourceManager::physfsError()
{
    const char* text = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
    return text ? text : "unknown error";
}

// Compares whole parts between slashes: "a/../b" has a parent part, "a..b" does not.
bool ResourceManager::hasParentPart(std::string_view path)
{
    const std::vector<std::string> parts = stdext::split(path, "/");
    return std::find(parts.begin(), parts.end(), "..") != parts.end();
}

// The lambda touches `g_platform` only when called, so the order in which the two globals are
// constructed does not matter. The thread that constructs this object counts as the main thread
// from then on.
ResourceManager::ResourceManager()
    : m_renameFile([](const std::string& from, const std::string& to) { return g_platform.renameFile(from, to); }),
      m_mainThread(std::this_thread::get_id())
{}

void ResourceManager::init(const std::string& programPath, const std::string& compactName)
{
    m_compactName = compactName;
    PHYSFS_init(programPath.c_str());
    // PhysFS ignores symbolic links unless this is switched on.
    PHYSFS_permitSymbolicLinks(1);
}

void ResourceManager::terminate()
{
    // Streams may outlive this call: `FileStream::closeHandle` checks `PHYSFS_isInit` before it
    // touches its handle.
    PHYSFS_deinit();
}

bool ResourceManager::discoverWorkDir(const std::string& markerFile)
{
    const char* base = PHYSFS_getBaseDir();
    const std::string baseDir = base ? base : "";
    // Tried in this order, the first match winning. With the base directory "/opt/app/bin/" and
    // the compact name "app" the last one is "/opt/app/bin/../share/app/".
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
        // A directory without the marker is taken out again, so that its files do not show up in
        // later lookups.
        PHYSFS_unmount(candidate.c_str());
    }
    return false;
}

bool ResourceManager::setupUserWriteDir(const std::string& name)
{
    const std::string userDir = getUserDir();
    const std::string fullPath = userDir + name;
    // The first attempt succeeds when the folder already exists. Otherwise the home directory
    // becomes the write directory for a moment, because `PHYSFS_mkdir` creates folders only inside
    // the write directory; `setWriteDir` then moves on to the new folder.
    if (PHYSFS_setWriteDir(fullPath.c_str()) || (PHYSFS_setWriteDir(userDir.c_str()) && PHYSFS_mkdir(name.c_str())))
        return setWriteDir(fullPath);
    g_logger.error("Unable to create write directory '{}': {}", fullPath, physfsError());
    return false;
}

bool ResourceManager::setWriteDir(const std::string& path)
{
    if (!PHYSFS_setWriteDir(path.c_str())) {
        g_logger.error("Unable to set write directory '{}': {}", path, physfsError());
        return false;
    }
    // The old directory leaves the list only if PhysFS really unmounted it, which it refuses while
    // files from it are open; the list thus keeps matching what is mounted.
    if (!m_writeDir.empty() && PHYSFS_unmount(m_writeDir.c_str())) {
        const auto it = std::find(m_searchPaths.begin(), m_searchPaths.end(), m_writeDir);
        if (it != m_searchPaths.end())
            m_searchPaths.erase(it);
    }
    m_writeDir = path;
    // A failure here is only logged: the directory can still be written to, though its files are
    // not found by reading.
    if (!addSearchPath(path))
        g_logger.error("Unable to add write '{}' directory to search path", path);
    return true;
}

bool ResourceManager::addSearchPath(const std::string& path, bool pushFront)
{
    // PhysFS puts a directory first in the search order for 0 and last for 1, hence the reversed
    // values.
    const int append = pushFront ? 0 : 1;
    std::string mounted;
    if (PHYSFS_mount(path.c_str(), nullptr, append)) {
        mounted = path;
    } else {
        // A name relative to one of the directories already searched.
        for (const std::string& searchPath : m_searchPaths) {
            // Joined without a separator, so the searched directory must end in a slash or `path`
            // begin with one.
            const std::string combined = searchPath + path;
            if (PHYSFS_mount(combined.c_str(), nullptr, append)) {
                mounted = combined;
                break;
            }
        }
    }
    if (mounted.empty()) {
        g_logger.error("Could not add '{}' to directory search path. Reason {}", path, physfsError());
        return false;
    }
    // Repeats the order PhysFS was given, under the name that was actually mounted, which is the
    // name a later unmount needs.
    if (pushFront)
        m_searchPaths.push_front(mounted);
    else
        m_searchPaths.push_back(mounted);
    return true;
}

// An absolute path is used as it is. A relative one is put under the script directory: "a.txt"
// with "/modules/game" first gives "//modules/game/a.txt", and the doubled slash is then reduced.
// The provider is called on the main thread only.
std::string ResourceManager::resolvePath(const std::string& path) const
{
    std::string resolved;
    if (!path.empty() && path.front() == '/')
        resolved = path;
    else if (std::this_thread::get_id() != m_mainThread)
        stdext::throw_exception(fmt::format("cannot resolve the relative path '{}' off the main thread", path));
    else
        resolved = fmt::format("/{}/{}", m_scriptDirProvider ? m_scriptDirProvider() : std::string(), path);
    stdext::replace_all(resolved, "//", "/");
    return resolved;
}

std::string ResourceManager::getUserDir() const
{
    // Deprecated in favour of per-application preference folders, but the write directory is
    // specified as a folder of the user's home directory, which is what this returns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const char* dir = PHYSFS_getUserDir();
#pragma GCC diagnostic pop
    return dir ? dir : "";
}

// Gives the mounted directory or archive in which the file is found, or an empty string when it is
// in none of them.
std::string ResourceManager::getRealDir(const std::string& path) const
{
    const char* dir = PHYSFS_getRealDir(resolvePath(path).c_str());
    return dir ? dir : "";
}

std::string ResourceManager::getRealPath(const std::string& path) const
{
    return getRealDir(path) + "/" + path;
}

// For type "lua", "init" becomes "init.lua", while "init.lua" stays as it is.
std::string ResourceManager::guessFilePath(const std::string& name, const std::string& type) const
{
    return isFileType(name, type) ? name : name + "." + type;
}

bool ResourceManager::isFileType(const std::string& name, const std::string& type) const
{
    // The dot belongs to the ending, so "xlua" is not of type "lua". The comparison is
    // case-sensitive, and the size check keeps the start offset from wrapping on short names.
    const std::string ending = "." + type;
    return name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
}

// An empty result means refusal, either for lack of a write directory or because of a ".." part,
// so callers must test for it before using the path.
std::string ResourceManager::getWriteDirPath(const std::string& path) const
{
    // Without a write directory the join would start at the file system's root.
    if (m_writeDir.empty())
        return {};
    // Leading slashes are dropped to make the path relative: with "/home/u/app", "/logs/a.txt"
    // gives "/home/u/app/logs/a.txt". An empty path or one of slashes alone gives the write
    // directory itself, ending in a separator.
    const std::size_t start = path.find_first_not_of('/');
    const std::string relative = start == std::string::npos ? std::string() : path.substr(start);
    if (hasParentPart(relative))
        return {};

    std::string result = m_writeDir;
    if (result.back() != '/' && result.back() != '\\')
        result += '/';
    return result + relative;
}
