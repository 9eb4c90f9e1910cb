/*
 * Splits a URL into its parts with one regular expression that must match the whole text, settling
 * the protocol first because the default port depends on it.
 */
#include "framework/util/url.h"

#include <boost/regex.hpp>

#include <algorithm>

namespace stdext {

ParsedURI parseURI(std::string_view url)
{
    static const boost::regex expression(R"((([httpsw]{2,5})://)?([^/ :]+)(:(\d+))?(/(.+)?))",
                                         boost::regex::ECMAScript | boost::regex::icase);

    boost::match_results<std::string_view::const_iterator> match;
    try {
        if (!boost::regex_match(url.begin(), url.end(), match, expression))
            return {};
    } catch (const std::runtime_error&) {
        // Boost reports input too complex to match instead of exhausting the stack; no URL then.
        return {};
    }

    const auto group = [&match](int index, std::string_view fallback) {
        return match[index].length() > 0 ? match[index].str() : std::string(fallback);
    };
    std::string protocol = group(2, "http");
    // The expression ignores case, so "WSS" must be lowered before the comparison below, or it
    // would get port 80.
    std::transform(protocol.begin(), protocol.end(), protocol.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    const bool secure = protocol == "https" || protocol == "wss";

    ParsedURI parsed;
    parsed.domain = group(3, {});
    parsed.port = group(5, secure ? "443" : "80");
    parsed.query = group(6, "/");
    parsed.protocol = std::move(protocol);
    return parsed;
}

} // namespace stdext
