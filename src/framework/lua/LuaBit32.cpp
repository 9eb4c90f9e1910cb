// The "bit32" library with the rules of Lua 5.2: 32-bit unsigned operands and results, operands
// rounded to the nearest integer (ties to even) and reduced modulo 2^32.
//
// These are plain C functions of the runtime: their errors are the runtime's own argument errors,
// raised where no C++ handler is active.

#include "framework/lua/detail/LuaApi.h"

#include <bit>
#include <cstdint>

namespace {

constexpr int kBits = 32;
constexpr uint32_t kAllOnes = 0xffffffffu;

uint32_t checkUnsigned(lua_State* L, int arg)
{
    const lua_Number number = lua_tonumber(L, arg);
    if (number == 0 && !lua_isnumber(L, arg))
        luaL_typerror(L, arg, "number");
    // Adding 2^52 + 2^51 puts the integer part, rounded to even, in the low bits of the mantissa.
    const double shifted = number + 6755399441055744.0;
    return static_cast<uint32_t>(std::bit_cast<uint64_t>(shifted));
}

/// Displacements, fields and widths: the runtime's integer check, truncated toward zero.
int64_t checkInteger(lua_State* L, int arg)
{
    return static_cast<int64_t>(luaL_checkinteger(L, arg));
}

int pushUnsigned(lua_State* L, uint32_t value)
{
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
}

uint32_t andAll(lua_State* L)
{
    const int count = lua_gettop(L);
    uint32_t result = kAllOnes;
    for (int i = 1; i <= count; ++i)
        result &= checkUnsigned(L, i);
    return result;
}

int band(lua_State* L)
{
    return pushUnsigned(L, andAll(L));
}

int bor(lua_State* L)
{
    const int count = lua_gettop(L);
    uint32_t result = 0;
    for (int i = 1; i <= count; ++i)
        result |= checkUnsigned(L, i);
    return pushUnsigned(L, result);
}

int bxor(lua_State* L)
{
    const int count = lua_gettop(L);
    uint32_t result = 0;
    for (int i = 1; i <= count; ++i)
        result ^= checkUnsigned(L, i);
    return pushUnsigned(L, result);
}

int btest(lua_State* L)
{
    lua_pushboolean(L, andAll(L) != 0);
    return 1;
}

int bnot(lua_State* L)
{
    return pushUnsigned(L, ~checkUnsigned(L, 1));
}

/// A left shift for a positive displacement, a logical right shift for a negative one.
uint32_t shift(uint32_t value, int64_t disp)
{
    if (disp <= -kBits || disp >= kBits)
        return 0;
    return disp < 0 ? value >> -disp : value << disp;
}

int lshift(lua_State* L)
{
    const int64_t disp = checkInteger(L, 2);
    return pushUnsigned(L, shift(checkUnsigned(L, 1), disp));
}

int rshift(lua_State* L)
{
    const int64_t disp = checkInteger(L, 2);
    return pushUnsigned(L, shift(checkUnsigned(L, 1), disp == INT64_MIN ? INT64_MAX : -disp));
}

int arshift(lua_State* L)
{
    const uint32_t value = checkUnsigned(L, 1);
    const int64_t disp = checkInteger(L, 2);
    if (disp < 0 || !(value & 0x80000000u))
        return pushUnsigned(L, shift(value, disp == INT64_MIN ? INT64_MAX : -disp));
    if (disp >= kBits)
        return pushUnsigned(L, kAllOnes);
    return pushUnsigned(L, (value >> disp) | ~(kAllOnes >> disp));
}

uint32_t rotateLeft(uint32_t value, int64_t disp)
{
    const int amount = static_cast<int>(disp & (kBits - 1));
    return std::rotl(value, amount);
}

int lrotate(lua_State* L)
{
    const int64_t disp = checkInteger(L, 2);
    return pushUnsigned(L, rotateLeft(checkUnsigned(L, 1), disp));
}

int rrotate(lua_State* L)
{
    const int64_t disp = checkInteger(L, 2);
    // -disp modulo 32, without negating the most negative displacement.
    return pushUnsigned(L, rotateLeft(checkUnsigned(L, 1), kBits - (disp & (kBits - 1))));
}

/// The checked field and width of extract and replace; the width argument is optional (1).
void checkField(lua_State* L, int fieldArg, int64_t& field, int64_t& width)
{
    field = checkInteger(L, fieldArg);
    width = static_cast<int64_t>(luaL_optinteger(L, fieldArg + 1, 1));
    luaL_argcheck(L, field >= 0, fieldArg, "field cannot be negative");
    luaL_argcheck(L, width > 0, fieldArg + 1, "width must be positive");
    if (field + width > kBits)
        luaL_error(L, "trying to access non-existent bits");
}

uint32_t mask(int64_t width)
{
    return ~((kAllOnes << (width - 1)) << 1);
}

int extract(lua_State* L)
{
    const uint32_t value = checkUnsigned(L, 1);
    int64_t field = 0;
    int64_t width = 0;
    checkField(L, 2, field, width);
    return pushUnsigned(L, (value >> field) & mask(width));
}

int replace(lua_State* L)
{
    const uint32_t value = checkUnsigned(L, 1);
    const uint32_t replacement = checkUnsigned(L, 2);
    int64_t field = 0;
    int64_t width = 0;
    checkField(L, 3, field, width);
    const uint32_t bits = mask(width);
    return pushUnsigned(L, (value & ~(bits << field)) | ((replacement & bits) << field));
}

const luaL_Reg kFunctions[] = {
    {"arshift", arshift}, {"band", band},       {"bnot", bnot},       {"bor", bor},       {"btest", btest},
    {"bxor", bxor},       {"extract", extract}, {"lrotate", lrotate}, {"lshift", lshift}, {"replace", replace},
    {"rrotate", rrotate}, {"rshift", rshift},   {nullptr, nullptr},
};

} // namespace

int luadetail::openBit32(lua_State* L)
{
    luaL_register(L, "bit32", kFunctions);
    lua_pop(L, 1);
    return 0;
}
