/*
 * Joins a file name to the directory of the file that mentions it, with plain text work and no
 * look at the disk.
 */
#include "framework/util/path.h"

#include "framework/util/exception.h"

namespace stdext {

std::string resolve_path(std::string_view filePath, std::string_view sourcePath)
{
    if (filePath.starts_with('/'))
        return std::string(filePath);
    const std::size_t slash = sourcePath.rfind('/');
    if (slash == std::string_view::npos) {
        std::string message = "invalid source path '";
        message.append(sourcePath).append("', for file '").append(filePath).append("'");
        throw_exception(std::move(message));
    }
    // Keeping the slash makes "/a/b" and "c" give "/a/c"; ".." stays in the result.
    std::string resolved(sourcePath.substr(0, slash + 1));
    resolved.append(filePath);
    return resolved;
}

} // namespace stdext
