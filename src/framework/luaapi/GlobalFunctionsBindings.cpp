#include "framework/luaapi/FrameworkLuaApiSegments.h"

#include "framework/core/Logger.h"
#include "framework/core/RegexMatch.h"
#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/markup/QvUIVariables.h"
#include "framework/text/TextMarkup.h"
#include "framework/ui/UITranslator.h"
#include "framework/util/cast.h"
#include "framework/util/exception.h"
#include "framework/util/string.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <fmt/format.h>
#include <string>
#include <vector>

namespace {

/// Scripts hold IPv4 addresses as numbers whose least significant byte is the first octet (the
/// order of the bytes in memory on the machines the client was first written for).
std::string ipToString(uint32_t address)
{
    return fmt::format("{}.{}.{}.{}", address & 0xff, (address >> 8) & 0xff, (address >> 16) & 0xff, address >> 24);
}

uint32_t stringToIp(const std::string& text)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        throw stdext::exception(fmt::format("'{}' is not an IPv4 address", text));
    uint8_t octets[4];
    std::memcpy(octets, &parsed.s_addr, sizeof(octets));
    return uint32_t(octets[0]) | uint32_t(octets[1]) << 8 | uint32_t(octets[2]) << 16 | uint32_t(octets[3]) << 24;
}

/// Shorter prefixes would list millions of addresses (2^32 for a prefix of 0).
constexpr int kMinSubnetPrefix = 16;

/// The addresses of the subnet whose last octet is neither 0 nor 255, in ascending order.
std::vector<uint32_t> listSubnetAddresses(uint32_t address, uint8_t prefix)
{
    if (prefix >= 32)
        return {address};
    if (prefix < kMinSubnetPrefix) {
        g_logger.warning("listSubnetAddresses: prefix length {} is shorter than {}, no addresses listed", prefix,
                         kMinSubnetPrefix);
        return {};
    }
    const uint32_t count = uint32_t(1) << (32 - prefix);
    const uint32_t base = __builtin_bswap32(address) & ~(count - 1);
    std::vector<uint32_t> addresses;
    addresses.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t host = base + i;
        const uint32_t lastOctet = host & 0xff;
        if (lastOctet != 0 && lastOctet != 255)
            addresses.push_back(__builtin_bswap32(host));
    }
    return addresses;
}

template <typename T> std::string toText(const T& value)
{
    return stdext::unsafe_cast<std::string>(value);
}

} // namespace

namespace luaapi {

void registerGlobalFunctions(LuaInterface& lua)
{
    // Text to value: a text that does not parse gives the default and a "CAST ERROR: " line.
    lua.bindGlobalFunction("torect", [](const std::string& text) { return stdext::unsafe_cast<Rect>(text); });
    lua.bindGlobalFunction("topoint", [](const std::string& text) { return stdext::unsafe_cast<Point>(text); });
    lua.bindGlobalFunction("tocolor", [](const std::string& text) { return stdext::unsafe_cast<Color>(text); });
    lua.bindGlobalFunction("tosize", [](const std::string& text) { return stdext::unsafe_cast<Size>(text); });
    lua.bindGlobalFunction("tovar", [](const std::string& text) { return g_qvUIVars.getQvUIVarSafe(text); });
    lua.bindGlobalFunction("recttostring", [](const Rect& rect) { return toText(rect); });
    lua.bindGlobalFunction("pointtostring", [](const Point& point) { return toText(point); });
    lua.bindGlobalFunction("colortostring", [](const Color& color) { return toText(color); });
    lua.bindGlobalFunction("sizetostring", [](const Size& size) { return toText(size); });
    lua.bindGlobalFunction("iptostring", &ipToString);
    lua.bindGlobalFunction("stringtoip", &stringToIp);
    lua.bindGlobalFunction("listSubnetAddresses", &listSubnetAddresses);
    lua.bindGlobalFunction("ucwords", [](std::string text) {
        stdext::ucwords(text);
        return text;
    });
    lua.bindGlobalFunction("translateAlignment", [](const std::string& text) { return translateAlignment(text); });
    lua.bindGlobalFunction("regexMatch", &regexMatch);
}

void registerTextMarkup(LuaInterface& lua)
{
    lua.bindGlobalFunction("stripTextMarkup", &stripTextMarkup);
}

} // namespace luaapi
