/*
 * Implements the platform services for files, links and folders, system facts and the command line
 * on top of Linux calls and /proc. Failures come back as false, zero or an empty string, with the
 * std::filesystem calls taking an error_code to report them. Links and folders both end in
 * openNowOrLater, which runs the stored opener at once or schedules it on the dispatcher.
 */
#include "framework/platform/Platform.h"

#include "framework/util/string.h"

#include "framework/core/EventDispatcher.h"
#include "framework/platform/PlatformProcess.h"

#include <cpuid.h>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <system_error>
#include <unistd.h>

Platform g_platform;

namespace {

constexpr int kDeferredOpenDelay = 50; // ms: lets the click that asked for it finish first

bool startsWith(std::string_view text, std::string_view prefix)
{
    // A text shorter than the prefix is compared whole and so never matches.
    return text.substr(0, prefix.size()) == prefix;
}

/// A value of /etc/os-release, with its shell quoting removed.
std::string osReleaseValue(const std::string& key)
{
    // The second path is tried only when the first file cannot be opened. A file that opens but
    // lacks the key ends the search with an empty value.
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            // The '=' right after the key keeps NAME from matching a longer key that begins with
            // the same letters.
            if (!startsWith(line, key) || line.size() <= key.size() || line[key.size()] != '=')
                continue;
            std::string value = line.substr(key.size() + 1);
            // The length test keeps a lone quote character from counting as both the opening and
            // the closing one.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            std::string unescaped;
            for (size_t i = 0; i < value.size(); ++i) {
                // A backslash is dropped and the character after it kept, so a\"b becomes a"b. A
                // backslash at the very end stays.
                if (value[i] == '\\' && i + 1 < value.size())
                    ++i;
                unescaped += value[i];
            }
            return unescaped;
        }
        if (in.is_open())
            return {};
    }
    return {};
}

} // namespace

Platform::Platform() : Platform(PlatformProcess::spawnFromPath) {}

Platform::Platform(ShellOpener opener) : m_shellOpener(std::move(opener)) {}

bool Platform::copyFile(const std::string& from, const std::string& to)
{
    std::error_code error;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error) && !error;
}

bool Platform::fileExists(const std::string& path) const
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool Platform::removeFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

bool Platform::renameFile(const std::string& from, const std::string& to)
{
    // rename swaps the destination in one step, so other processes see either the old file or the
    // new one.
    if (::rename(from.c_str(), to.c_str()) != 0)
        return false;
    // The move is on disk once the directory that now holds the name is.
    std::filesystem::path dir = std::filesystem::path(to).parent_path();
    // A bare file name has no parent path, and its directory is the current one.
    if (dir.empty())
        dir = ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

uint64_t Platform::getFileModificationTime(const std::string& path) const
{
    struct stat info
    {};
    // Times before 1970 are negative and would turn into huge values in the unsigned result.
    if (::stat(path.c_str(), &info) != 0 || info.st_mtim.tv_sec < 0)
        return 0;
    return uint64_t(info.st_mtim.tv_sec);
}

std::string Platform::getTempPath() const
{
    std::error_code error;
    std::string dir = std::filesystem::temp_directory_path(error).string();
    if (error)
        return {};
    // The closing slash lets callers append a file name directly.
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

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

bool Platform::openUrl(std::string url, bool now)
{
    if (!startsWith(url, "http://") && !startsWith(url, "https://"))
        url.insert(0, "http://");
    return openNowOrLater({"xdg-open", std::move(url)}, now);
}

bool Platform::openDir(const std::string& path, bool now)
{
    std::error_code error;
    if (path.empty() || !std::filesystem::is_directory(path, error))
        return false;
    // An absolute path can never be taken for an option or an address by the opener.
    const auto absolute = std::filesystem::absolute(path, error);
    if (error)
        return false;
    return openNowOrLater({"xdg-open", absolute.lexically_normal().string()}, now);
}

bool Platform::exportFile(const std::string& contents, const std::string& name)
{
    return false;
}

// With `now` set, the result is the opener's own. Otherwise true only means that the call was
// scheduled, and a later failure to start goes unreported.
bool Platform::openNowOrLater(std::vector<std::string> argv, bool now)
{
    if (now)
        return m_shellOpener(argv);
    // The opener is copied so the deferred call does not depend on this object.
    g_dispatcher.scheduleEvent([opener = m_shellOpener, argv = std::move(argv)] { opener(argv); }, kDeferredOpenDelay);
    return true;
}

std::string Platform::getCPUName() const
{
    unsigned int regs[12]{};
    // The brand string needs extended leaves up to 0x80000004, so the highest supported one is
    // checked before any is read.
    if (__get_cpuid_max(0x80000000, nullptr) < 0x80000004)
        return {};
    // Each leaf yields 16 bytes in four registers, 48 in all; i = 1 fills regs[4] to regs[7].
    for (unsigned int i = 0; i < 3; ++i)
        __cpuid(0x80000002 + i, regs[i * 4], regs[i * 4 + 1], regs[i * 4 + 2], regs[i * 4 + 3]);
    // The extra zeroed byte ends the string even when the processor fills all 48.
    char brand[sizeof(regs) + 1]{};
    std::memcpy(brand, regs, sizeof(regs));
    // Processors pad the brand string with blanks, on either side.
    std::string name(brand);
    stdext::trim(name);
    return name;
}

double Platform::getTotalSystemMemory() const
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf answers -1 for a value it cannot tell, which must not enter the product.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return double(pages) * double(pageSize);
}

std::string Platform::getOSName() const
{
    struct utsname system
    {};
    if (::uname(&system) != 0)
        return {};

    // The name falls back from the pretty name to the plain one, then to the kernel's own system
    // name, so it is filled even without an os-release file.
    std::string name = osReleaseValue("PRETTY_NAME");
    if (name.empty())
        name = osReleaseValue("NAME");
    if (name.empty())
        name = system.sysname;

    name += " (build ";
    name += system.release;
    name += ')';

    const std::string_view machine = system.machine;
    if (machine == "x86_64")
        name += ", 64-bit";
    else if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86")
        name += ", 32-bit";
    return name;
}

void Platform::getCommandLineArgs(std::vector<std::string>& args) const
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    if (!in)
        return;
    std::stringstream contents;
    contents << in.rdbuf();
    const std::string text = contents.str();
    if (text.empty())
        return;

    // Arguments are separated by zero bytes: "app\0-x\0" gives "app" and "-x". An empty argument
    // is kept as an empty string, and a last one without its zero byte runs to the end of the
    // text.
    std::vector<std::string> parsed;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        parsed.emplace_back(text, start, end - start);
        start = end + 1;
    }
    // Assigned only here, so the early returns leave the caller's list untouched.
    args = std::move(parsed);
}

std::string Platform::nativeTraceback(std::string_view location, int, int) const
{
    std::string text = "\nat:\n\t[C++]: ";
    text += location;
    return text;
}
