#pragma once

#include <cstdint>

/// The framework's enumerations. Their numbers are seen by scripts and logs, so they are fixed.
namespace Fw {

enum LogLevel : int32_t
{
    LogDebug = 0,
    LogInfo = 1,
    LogWarning = 2,
    LogError = 3,
    LogLuaError = 4,
    LogFatal = 5,
    LogProtocol = 6,
};

/// The operating-system type that the login packet and the update-file names carry.
enum OsType : int32_t
{
    OsUnknown = 0,
    OsLinux = 1,
    OsWindows = 2,
};

/// Which panes `UIManager::render` draws; combined as bits.
enum DrawPane : int32_t
{
    ForegroundPane = 1,
    BackgroundPane = 2,
    BothPanes = ForegroundPane | BackgroundPane,
};

} // namespace Fw
