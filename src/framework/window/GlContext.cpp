/*
 * Gives the GL backends a whole-word search in extension lists and a way to fill the entry-point
 * table that logs missing names.
 */
#include "framework/window/GlContext.h"

#include "framework/core/Logger.h"

bool hasGlExtension(const char* extensions, std::string_view name)
{
    if (!extensions || name.empty())
        return false;
    const std::string_view list(extensions);
    // A hit inside a longer word is passed over: "ab" in "abc ab" fails at 0 and matches at 4.
    for (size_t at = list.find(name); at != std::string_view::npos; at = list.find(name, at + 1)) {
        const size_t end = at + name.size();
        if ((at == 0 || list[at - 1] == ' ') && (end == list.size() || list[end] == ' '))
            return true;
    }
    return false;
}

void GlContext::loadGlFunctions(GlProcLoader loader)
{
    const std::vector<std::string> missing = ::loadGlFunctions(loader);
    if (!missing.empty())
        g_logger.error("The GL driver lacks {} entry points, the first is {}", missing.size(), missing.front());
}
