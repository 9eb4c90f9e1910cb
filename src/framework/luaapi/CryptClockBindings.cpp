/*
 * Exposes hashing and time to scripts through the tables g_crypt and g_clock. Each table is
 * created first and then filled; the digest functions go through small lambdas that adapt the
 * argument types, the rest are bound directly.
 */
#include "framework/luaapi/FrameworkLuaApiSegments.h"

#include "framework/core/Clock.h"
#include "framework/crypt/Crypt.h"
#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"

#include <string>

namespace luaapi {

void registerCrypt(LuaInterface& lua)
{
    // The digests take views; scripts hand over strings.
    lua.registerGlobalTable("g_crypt");
    // The conversions in LuaValueCasts.h can read a std::string but offer no form for a view,
    // hence the lambda's parameter type. The string outlives the digest call, so the view made
    // from it stays valid while the digest is computed.
    lua.bindSingletonFunction("g_crypt", "md5Encode",
                              [](const std::string& text, bool upper) { return g_crypt.md5Encode(text, upper); });
    lua.bindSingletonFunction("g_crypt", "sha1Encode",
                              [](const std::string& text, bool upper) { return g_crypt.sha1Encode(text, upper); });
    lua.bindSingletonFunction("g_crypt", "sha256Encode",
                              [](const std::string& text, bool upper) { return g_crypt.sha256Encode(text, upper); });
    lua.bindSingletonFunction("g_crypt", "sha512Encode",
                              [](const std::string& text, bool upper) { return g_crypt.sha512Encode(text, upper); });
    lua.bindSingletonFunction("g_crypt", "rsaGetSize", &Crypt::rsaGetSize, &g_crypt);
}

void registerClock(LuaInterface& lua)
{
    lua.registerGlobalTable("g_clock");
    // A 64-bit integer result reaches scripts as a double, exact up to 2^53. Counted in
    // microseconds, that limit is about 285 years, so ordinary readings keep their full precision.
    lua.bindSingletonFunction("g_clock", "micros", &Clock::micros, &g_clock);
    lua.bindSingletonFunction("g_clock", "millis", &Clock::millis, &g_clock);
    lua.bindSingletonFunction("g_clock", "seconds", &Clock::seconds, &g_clock);
    // The systime functions are bound without the g_clock object, as they need no instance.
    lua.bindSingletonFunction("g_clock", "systime_micros", &Clock::systime_micros);
    lua.bindSingletonFunction("g_clock", "systime_millis", &Clock::systime_millis);
}

} // namespace luaapi
