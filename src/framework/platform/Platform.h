#pragma once

#include <string>

/// The operating-system services the client needs (`g_platform`).
class Platform
{
public:
    /// The process's current directory with "/" separators, ending in "/".
    std::string getWorkingDir() const;
    /// The path of the running executable.
    std::string getProgramFile() const;
    bool fileExists(const std::string& path) const;
};

extern Platform g_platform;
