#pragma once

#include <string>
#include <vector>

/// Starting programs without a shell; private to the platform area.
namespace PlatformProcess {

/// Starts `argv[0]` with `argv` as its argument vector: `program` is taken as a path when
/// `searchPath` is false, and looked up on PATH otherwise. The child inherits the environment and is
/// reaped by a background thread, so no zombie stays behind. True when the program was started.
bool spawnDetached(const std::string& program, const std::vector<std::string>& argv, bool searchPath);

/// `spawnDetached(argv[0], argv, true)`: the default opener of links and folders.
bool spawnFromPath(const std::vector<std::string>& argv);

} // namespace PlatformProcess
