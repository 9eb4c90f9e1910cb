#pragma once

#include <string>
#include <string_view>

namespace stdext {

/// Resolves a file name against the file that names it: an absolute path ("/...") stays as it is,
/// anything else is taken from the source's directory (the source itself when it ends in '/').
/// Throws stdext::exception when the source path has no '/' at all.
std::string resolve_path(std::string_view filePath, std::string_view sourcePath);

} // namespace stdext
