/*
 * Answers questions about the build from compiler macros and fixed strings, so nothing is probed
 * at run time.
 */
#include "framework/app/BuildInfo.h"

#include "framework/core/const.h"

#include <fmt/format.h>

namespace BuildInfo {

// Clang defines the __GNUC__ macros as well, so it has to be tested first.
std::string compiler()
{
#if defined(__clang__)
    return fmt::format("clang {}.{}.{}", __clang_major__, __clang_minor__, __clang_patchlevel__);
#else
    return fmt::format("gcc {}.{}.{}", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#endif
}

std::string date()
{
    return __DATE__;
}

std::string type()
{
    return "Release";
}

bool is64Bit()
{
    return sizeof(void*) == 8;
}

std::string arch()
{
    return is64Bit() ? "x64" : "x86";
}

std::string os()
{
    return "linux";
}

int osType()
{
    return Fw::OsLinux;
}

} // namespace BuildInfo
