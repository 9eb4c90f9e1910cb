#pragma once

#include <string>

/// Facts about this build, as the banner and scripts report them.
namespace BuildInfo {

std::string compiler();
/// The compiler's build date, "Mmm dd yyyy".
std::string date();
std::string type();
/// "x64" or "x86", what this build really is.
std::string arch();
bool is64Bit();
std::string os();
int osType();

} // namespace BuildInfo
