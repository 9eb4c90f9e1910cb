/*
 * Tests the splitting of a URL into protocol, domain, port and query, all compared as text. A URL
 * that does not fit gives four empty parts and no exception, so callers can tell failure by an
 * empty domain.
 */
#include "framework/util/url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct UrlCase
{
    std::string url;
    const char* protocol;
    const char* domain;
    const char* port;
    const char* query;
};

TEST(UrlTest, SplitsUrlsIntoTheirParts)
{
    // A missing protocol means http, and a missing port follows from the protocol: 80 or 443. The
    // protocol is put into lower case but the host is not. The query begins with its slash and
    // keeps "?" and "#".
    const UrlCase cases[] = {
        {"example.org/x", "http", "example.org", "80", "/x"},
        {"wss://example.org:9000/", "wss", "example.org", "9000", "/"},
        {"https://example.org/a/b?c=d#e", "https", "example.org", "443", "/a/b?c=d#e"},
        {"HTTPS://Example.org/", "https", "Example.org", "443", "/"},
        {"ws://127.0.0.1:8080/socket", "ws", "127.0.0.1", "8080", "/socket"},
        {"wss://host/", "wss", "host", "443", "/"},
        {"http://host:1/x y", "http", "host", "1", "/x y"},
    };
    for (const UrlCase& c : cases) {
        const stdext::ParsedURI parsed = stdext::parseURI(c.url);
        EXPECT_EQ(parsed.protocol, c.protocol) << c.url;
        EXPECT_EQ(parsed.domain, c.domain) << c.url;
        EXPECT_EQ(parsed.port, c.port) << c.url;
        EXPECT_EQ(parsed.query, c.query) << c.url;
    }
}

TEST(UrlTest, TextThatIsNoUrlGivesEmptyParts)
{
    // A host without a slash after it is refused, even with a port.
    for (const std::string url : {"example.org", "https://example.org", "", "/path", "ftp://host/x", "host:port/x",
                                  "http://host:80", "http://ho st/x"}) {
        const stdext::ParsedURI parsed = stdext::parseURI(url);
        EXPECT_TRUE(parsed.protocol.empty() && parsed.domain.empty() && parsed.port.empty() && parsed.query.empty())
            << url;
    }
}

TEST(UrlTest, LongInputIsHandledWithoutExhaustingTheStack)
{
    const stdext::ParsedURI parsed = stdext::parseURI("http://host/" + std::string(1 << 20, 'a'));
    EXPECT_EQ(parsed.domain, "host");
    // The extra one is the leading slash.
    EXPECT_EQ(parsed.query.size(), (1u << 20) + 1);
    EXPECT_TRUE(stdext::parseURI(std::string(1 << 20, 'h')).domain.empty());
}

} // namespace
