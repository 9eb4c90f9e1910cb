#pragma once

#include <string>

/// The program's virtual file system over PhysFS (`g_resources`): files are read by virtual path
/// ("/config.qvml") from an ordered list of mounted directories and written into one write directory.
class ResourceManager
{
public:
    /// Before any file access; `programPath` is the first command-line argument, `compactName` the
    /// application's short name, under which an installed data folder is looked for.
    void init(const std::string& programPath, const std::string& compactName);
    void terminate();

    /// Finds the directory holding `markerFile` among the current directory, the executable's
    /// directory, its parent and its parent's share/<compact name>/; leaves it mounted first.
    bool discoverWorkDir(const std::string& markerFile);

    const std::string& getWorkDir() const { return m_workDir; }

private:
    std::string m_compactName;
    std::string m_workDir;
};

extern ResourceManager g_resources;
