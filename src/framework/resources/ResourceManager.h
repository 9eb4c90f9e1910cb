#pragma once

#include "framework/resources/FileStream.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

/// The program's virtual file system over PhysFS (`g_resources`): files are read by virtual path
/// ("/config.qvml") from an ordered list of mounted directories and written into one write directory.
/// While the modules pack is loaded, every path under "/modules/" is served from its in-memory table
/// alone, decrypted on each read. No lock: the read-only operations may also run on the worker thread,
/// relying on PhysFS's own serialisation and on the pack table being filled only during start-up.
/// Off the thread that made the manager (the main thread) they take absolute paths only, since a
/// relative path is resolved against the running script, which only the main thread may ask about.
class ResourceManager
{
public:
    /// The directory of the running script ("" when none runs); the Lua engine installs it.
    using ScriptDirProvider = std::function<std::string()>;
    /// Moves a file over another on the operating system; the platform's rename unless a test swaps it.
    using FileRenamer = std::function<bool(const std::string& from, const std::string& to)>;

    ResourceManager();

    // Directories and search paths (ResourceManager.cpp)

    /// Before any file access; `programPath` is the first command-line argument, `compactName` the
    /// application's short name, under which an installed data folder is looked for.
    void init(const std::string& programPath, const std::string& compactName);
    void terminate();

    /// Finds the directory holding `markerFile` among the current directory, the executable's
    /// directory, its parent and its parent's share/<compact name>/; leaves it mounted first.
    bool discoverWorkDir(const std::string& markerFile);
    /// Makes <home>/<name> the write directory, creating it when needed.
    bool setupUserWriteDir(const std::string& name);
    bool setWriteDir(const std::string& path);
    bool addSearchPath(const std::string& path, bool pushFront = false);

    /// An absolute virtual path: a relative one is taken from the running script's directory. Throws
    /// stdext::exception for a relative path off the main thread.
    std::string resolvePath(const std::string& path) const;
    void setScriptDirProvider(ScriptDirProvider provider) { m_scriptDirProvider = std::move(provider); }

    const std::string& getWorkDir() const { return m_workDir; }
    const std::string& getWriteDir() const { return m_writeDir; }
    std::string getUserDir() const;
    std::deque<std::string> getSearchPaths() const { return m_searchPaths; }
    std::string getRealDir(const std::string& path) const;
    std::string getRealPath(const std::string& path) const;
    std::string guessFilePath(const std::string& name, const std::string& type) const;
    bool isFileType(const std::string& name, const std::string& type) const;
    /// The operating-system path of a write path; empty when there is no write directory or the path
    /// has a ".." part, so that it can never leave the write directory.
    std::string getWriteDirPath(const std::string& path) const;

    // Files (ResourceManagerFiles.cpp)

    FileStreamPtr openFile(const std::string& path);
    FileStreamPtr createFile(const std::string& path);
    std::string readFileContents(const std::string& path);
    void readFileStream(const std::string& path, std::stringstream& stream);
    /// Writes "<path>.tmp" and swaps it in, so that readers never see a half-written file.
    bool writeFileBuffer(const std::string& path, const uint8_t* data, uint32_t size);
    bool writeFileContents(const std::string& path, const std::string& contents);
    bool replaceFile(const std::string& tempPath, const std::string& path);
    bool move(const std::string& from, const std::string& to);
    bool deleteFile(const std::string& path);
    bool makeDir(const std::string& path);
    bool createDirectory(const std::string& path);
    /// Moves a damaged file of the write directory to "backup/corrupt/<flattened path>_<time>".
    bool quarantineFile(const std::string& path);
    bool fileExists(const std::string& path);
    bool directoryExists(const std::string& path);
    bool isPackProtected(const std::string& resolvedPath) const;
    int64_t getFileSize(const std::string& path);
    int64_t getFileTime(const std::string& path);
    /// XXH3-128 of the file's bytes as 32 hexadecimal digits; empty when it cannot be read.
    std::string getFileHash(const std::string& path);
    uint16_t getFileSignature(const std::string& path, uint32_t offset, bool scrambled);
    uint32_t getFileSignature32(const std::string& path, uint32_t offset);
    void setFileRenamer(FileRenamer renamer) { m_renameFile = std::move(renamer); }

    // Packs (ResourceManagerPacks.cpp)

    /// Extracts a pack into `destination` of the write directory, or keeps its entries in memory
    /// under "/<destination>/"; returns the pack's header value, 0 when the load failed.
    uint16_t loadPack(const std::string& file, const std::string& destination, bool twoSizes, bool inMemory);
    std::string getPackFile(const std::string& path) const;
    std::vector<std::string> getPackModules() const;
    std::vector<std::string> getPackModuleFiles(const std::string& module) const;

    // Listings, directory removal and archives (ResourceManagerListings.cpp)

    /// Entries of a virtual directory from every mounted directory and the pack, sorted, each once.
    std::vector<std::string> listDirectoryFiles(const std::string& directory);
    /// Entries of an operating-system directory; mounts each directory it lists at the front.
    std::vector<std::string> getDirectoryFiles(const std::string& directory, bool namesOnly, bool recursive,
                                               bool includeDirectories);
    /// Deletes a folder of the write directory with everything in it.
    bool deleteDirectory(const std::string& folder);
    void removeFilesByExt(const std::string& directory, const std::string& ending);
    void renameFilesByExt(const std::string& directory, const std::string& oldEnding, const std::string& newEnding);
    /// Extracts a gzip-compressed tar archive under `destination`; no entry can land outside it.
    bool extractArchive(const std::string& archive, const std::string& destination);

private:
    /// PhysFS's text for its last error on this thread.
    static std::string physfsError();
    /// True when a "/"-separated path has a ".." part.
    static bool hasParentPart(std::string_view path);

    std::vector<std::string> listOsDirectory(const std::string& directory, bool namesOnly, bool recursive,
                                             bool includeDirectories, bool mount);
    bool hasPackEntryUnder(const std::string& prefix) const;

    std::string m_compactName;
    std::string m_workDir;
    std::string m_writeDir;
    std::deque<std::string> m_searchPaths;
    /// Virtual path -> stored (still encrypted) entry of the modules pack; filled during start-up only.
    std::map<std::string, std::string> m_packs;
    ScriptDirProvider m_scriptDirProvider;
    FileRenamer m_renameFile;
    std::thread::id m_mainThread; ///< the thread that made the manager; only it resolves relative paths
};

extern ResourceManager g_resources;
