#pragma once

// The conversions between native values and Lua values: push_luavalue puts a value on the current
// stack and returns how many values it pushed; luavalue_cast reads the value at an index and returns
// false when it has no form of the type (it never throws). LuaInterface::popValue and valueAt throw
// LuaBadValueCastException instead.

#include "framework/lua/LuaInterface.h"

#include "framework/lua/LuaException.h"
#include "framework/util/color.h"
#include "framework/util/demangle.h"
#include "framework/util/point.h"
#include "framework/util/rect.h"
#include "framework/util/size.h"

#include <boost/container/container_fwd.hpp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

class QvMLNode;

namespace luadetail {

/// Doubles outside the target range saturate (NaN reads as 0): the C++ conversion would be undefined.
int64_t toInt64(double value);
uint32_t toUInt32(double value);
uint64_t toUInt64(double value);

template <typename T> inline constexpr bool kIsList = false;
template <typename T, typename A> inline constexpr bool kIsList<std::vector<T, A>> = true;
template <typename T, typename A> inline constexpr bool kIsList<std::deque<T, A>> = true;
template <typename T, typename A> inline constexpr bool kIsList<std::list<T, A>> = true;
template <typename T, size_t N, typename A, typename O>
inline constexpr bool kIsList<boost::container::small_vector<T, N, A, O>> = true;

template <typename T> inline constexpr bool kIsTuple = false;
template <typename... T> inline constexpr bool kIsTuple<std::tuple<T...>> = true;
template <typename A, typename B> inline constexpr bool kIsTuple<std::pair<A, B>> = true;

template <typename T> inline constexpr bool kIsMap = false;
template <typename K, typename V, typename C, typename A> inline constexpr bool kIsMap<std::map<K, V, C, A>> = true;
template <typename K, typename V, typename H, typename E, typename A>
inline constexpr bool kIsMap<std::unordered_map<K, V, H, E, A>> = true;

} // namespace luadetail

// Push

/// A result that exists but has no form in scripts: one nil.
int push_luavalue(std::nullptr_t);
int push_luavalue(bool value);
int push_luavalue(const char* text);
int push_luavalue(const std::string& text);
int push_luavalue(const Point& point);
int push_luavalue(const Size& size);
int push_luavalue(const Rect& rect);
int push_luavalue(const Color& color);
int push_luavalue(const std::shared_ptr<QvMLNode>& node);

template <typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) int push_luavalue(T value)
{
    // Values that fit a 32-bit int travel as integers; the others as doubles, so 2^31 and above
    // stay positive and 64-bit values lose precision beyond 2^53.
    if constexpr (sizeof(T) < sizeof(int) || (std::is_signed_v<T> && sizeof(T) == sizeof(int)))
        g_lua.pushInteger(static_cast<int>(value));
    else
        g_lua.pushNumber(static_cast<double>(value));
    return 1;
}

template <typename T>
requires std::is_floating_point_v<T>
int push_luavalue(T value)
{
    g_lua.pushNumber(static_cast<double>(value));
    return 1;
}

template <typename T>
requires std::is_enum_v<T>
int push_luavalue(T value)
{
    g_lua.pushInteger(static_cast<int>(value));
    return 1;
}

template <typename T>
requires std::is_base_of_v<LuaObject, T>
int push_luavalue(const std::shared_ptr<T>& object)
{
    if (object)
        g_lua.pushObject(object);
    else
        g_lua.pushNil();
    return 1;
}

template <typename T> int push_luavalue(const std::optional<T>& value)
{
    if (!value) {
        g_lua.pushNil();
        return 1;
    }
    return push_luavalue(*value);
}

template <typename T>
requires luadetail::kIsList<T>
int push_luavalue(const T& list);
template <typename T>
requires luadetail::kIsMap<T>
int push_luavalue(const T& map);
template <typename T>
requires luadetail::kIsTuple<T>
int push_luavalue(const T& tuple);

namespace luadetail {

/// A list element: tuples become array tables of their elements, everything else its own form.
template <typename T> int pushElement(const T& value)
{
    if constexpr (kIsTuple<T>) {
        g_lua.createTable(static_cast<int>(std::tuple_size_v<T>), 0);
        int index = 0;
        std::apply([&index](const auto&... elements) { ((push_luavalue(elements), g_lua.rawSeti(++index)), ...); },
                   value);
        return 1;
    } else {
        return push_luavalue(value);
    }
}

} // namespace luadetail

template <typename T>
requires luadetail::kIsList<T>
int push_luavalue(const T& list)
{
    g_lua.createTable(static_cast<int>(list.size()), 0);
    int index = 1;
    for (const auto& element : list) {
        // An element that pushes nil leaves a hole at its index.
        luadetail::pushElement(element);
        g_lua.rawSeti(index++);
    }
    return 1;
}

template <typename T>
requires luadetail::kIsMap<T>
int push_luavalue(const T& map)
{
    g_lua.createTable(0, static_cast<int>(map.size()));
    for (const auto& [key, value] : map) {
        push_luavalue(key);
        luadetail::pushElement(value);
        g_lua.rawSet();
    }
    return 1;
}

/// A tuple as a result: its elements as separate values.
template <typename T>
requires luadetail::kIsTuple<T>
int push_luavalue(const T& tuple)
{
    int count = 0;
    std::apply([&count](const auto&... elements) { ((count += push_luavalue(elements)), ...); }, tuple);
    return count;
}

// Read

bool luavalue_cast(int index, bool& out);
bool luavalue_cast(int index, int& out);
bool luavalue_cast(int index, double& out);
bool luavalue_cast(int index, std::string& out);
bool luavalue_cast(int index, Point& out);
bool luavalue_cast(int index, Size& out);
bool luavalue_cast(int index, Rect& out);
bool luavalue_cast(int index, Color& out);
bool luavalue_cast(int index, std::shared_ptr<QvMLNode>& out);
bool luavalue_cast(int index, LuaObjectPtr& out);

template <typename T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, int> &&
         !std::is_same_v<T, double>) bool luavalue_cast(int index, T& out)
{
    if constexpr (std::is_floating_point_v<T>) {
        double value = 0;
        const bool ok = luavalue_cast(index, value);
        out = static_cast<T>(value);
        return ok;
    } else if constexpr (sizeof(T) < sizeof(int) || (std::is_signed_v<T> && sizeof(T) == sizeof(int))) {
        // The narrower types keep the low bits of the int.
        int value = 0;
        const bool ok = luavalue_cast(index, value);
        out = static_cast<T>(value);
        return ok;
    } else {
        double value = 0;
        const bool ok = luavalue_cast(index, value);
        if constexpr (std::is_same_v<T, uint32_t>)
            out = luadetail::toUInt32(value);
        else if constexpr (std::is_signed_v<T>)
            out = static_cast<T>(luadetail::toInt64(value));
        else
            out = static_cast<T>(luadetail::toUInt64(value));
        return ok;
    }
}

template <typename T>
requires std::is_enum_v<T>
bool luavalue_cast(int index, T& out)
{
    int value = 0;
    const bool ok = luavalue_cast(index, value);
    out = static_cast<T>(value);
    return ok;
}

/// An object of class T or derived from it; nil and objects of other classes give an empty pointer.
/// Values that are not objects (any other userdata included) fail.
template <typename T>
requires(std::is_base_of_v<LuaObject, T> && !std::is_same_v<T, LuaObject>) bool luavalue_cast(int index,
                                                                                              std::shared_ptr<T>& out)
{
    LuaObjectPtr object;
    if (!luavalue_cast(index, object))
        return false;
    // Most objects are of the exact class a binding asks for, which needs no search of the hierarchy.
    if (object && typeid(*object) == typeid(T))
        out = std::static_pointer_cast<T>(std::move(object));
    else
        out = std::dynamic_pointer_cast<T>(object);
    return true;
}

/// A Lua function held by its weak id: calling it after the script dropped it logs the expiry.
template <typename... Args> bool luavalue_cast(int index, std::function<void(Args...)>& out);

namespace luadetail {

/// Calls `visit` for every entry of the table at `index`, with the key at -2 and the value at -1 (a
/// visit must leave both as they are); false, visiting nothing, when the value is no table.
template <typename F> bool forEachEntry(int index, F&& visit)
{
    if (!g_lua.isTable(index))
        return false;
    g_lua.pushValue(index);
    g_lua.pushNil();
    while (g_lua.next(-2)) {
        visit();
        g_lua.pop();
    }
    g_lua.pop();
    return true;
}

} // namespace luadetail

/// A list of strings: every value of the table, whatever its key, in traversal order.
template <typename T>
requires(luadetail::kIsList<T>&& std::is_same_v<typename T::value_type, std::string>) bool luavalue_cast(int index,
                                                                                                         T& out)
{
    out.clear();
    return luadetail::forEachEntry(index, [&out] {
        std::string text;
        luavalue_cast(-1, text);
        out.push_back(std::move(text));
    });
}

/// A map of texts: every entry of the table, key and value each as its text (a string or a number;
/// any other value reads as the empty string). Entries whose key is neither are skipped, since no
/// text names them. Nothing on the stack is converted in place, which would derail the traversal.
bool luavalue_cast(int index, std::map<std::string, std::string>& out);

template <typename T> T LuaInterface::popValue()
{
    T value{};
    if (!luavalue_cast(-1, value))
        throw LuaBadValueCastException(typeName(-1), stdext::demangle_type<T>());
    pop();
    return value;
}

template <typename T> T LuaInterface::valueAt(int index)
{
    T value{};
    if (!luavalue_cast(index, value))
        throw LuaBadValueCastException(typeName(index), stdext::demangle_type<T>());
    return value;
}

#include "framework/lua/LuaCallbacks.h"
