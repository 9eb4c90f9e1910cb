#include "framework/platform/Platform.h"

#include <filesystem>
#include <system_error>

Platform g_platform;

std::string Platform::getWorkingDir() const
{
    std::error_code error;
    std::string dir = std::filesystem::current_path(error).string();
    if (error)
        return {};
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

std::string Platform::getProgramFile() const
{
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

bool Platform::fileExists(const std::string& path) const
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}
