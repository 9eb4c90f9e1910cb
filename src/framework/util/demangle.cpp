#include "framework/util/demangle.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <memory>

namespace stdext {

namespace {
constexpr std::size_t kBufferSize = 1024;
thread_local char t_buffer[kBufferSize];

void copyTruncated(const char* text)
{
    std::strncpy(t_buffer, text, kBufferSize - 1);
    t_buffer[kBufferSize - 1] = '\0';
}
} // namespace

const char* demangle_name(const char* name)
{
    if (!name) {
        t_buffer[0] = '\0';
        return t_buffer;
    }
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                         &std::free);
    // -2 means "not a mangled name": such a name is already readable and comes back as it is.
    if (status == 0 && readable)
        copyTruncated(readable.get());
    else if (status == -2)
        copyTruncated(name);
    else
        t_buffer[0] = '\0';
    return t_buffer;
}

} // namespace stdext
