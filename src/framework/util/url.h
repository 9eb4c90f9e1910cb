#pragma once

#include <string>
#include <string_view>

namespace stdext {

/// The parts of a URL that the HTTP and websocket clients connect with; all empty when the text is
/// not a URL of the accepted form.
struct ParsedURI
{
    std::string protocol; ///< lower case; "http" when the URL names none
    std::string domain;
    std::string port;  ///< "443" for https and wss, "80" otherwise, when the URL names none
    std::string query; ///< the path from its '/', with everything after it
};

/// Splits "[proto://]host[:port]/[path]"; the '/' after the host is required.
ParsedURI parseURI(std::string_view url);

} // namespace stdext
