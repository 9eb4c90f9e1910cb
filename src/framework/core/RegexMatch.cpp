#include "framework/core/RegexMatch.h"

#include "framework/core/Logger.h"

#include <boost/regex.hpp>

namespace {
constexpr size_t kMatchLimit = 10000;
}

std::vector<std::vector<std::string>> regexMatch(std::string text, const std::string& pattern)
{
    std::vector<std::vector<std::string>> rows;
    if (text.empty() || pattern.empty())
        return rows;
    try {
        // Boost reports a pattern too complex for the text as an error instead of overflowing the stack.
        const boost::regex expression(pattern, boost::regex::ECMAScript);
        boost::smatch match;
        while (boost::regex_search(text, match, expression)) {
            std::vector<std::string> row;
            row.reserve(match.size());
            for (const auto& group : match)
                row.push_back(group.matched ? group.str() : std::string());
            rows.push_back(std::move(row));
            // Each search starts on a fresh text, so "^" anchors at the start of every remaining part.
            text = match.suffix().str();
            if (rows.size() >= kMatchLimit) {
                g_logger.warning("regexMatch: match limit reached for expression '{}', results truncated", pattern);
                break;
            }
        }
    } catch (const std::exception& e) {
        g_logger.warning("regexMatch: failed to match expression '{}': {}", pattern, e.what());
    } catch (...) {
        g_logger.warning("regexMatch: failed to match expression '{}': unknown error", pattern);
    }
    return rows;
}
