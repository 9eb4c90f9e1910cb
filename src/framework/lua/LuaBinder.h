#pragma once

// The binder: turns native functions, member functions of classes and of singletons, and function
// objects into native functions that Lua calls. A call never fails for its number of arguments: they
// are cut or padded with nil to the native parameters, converted from the last to the first, and the
// result is pushed with its own conversion.
//
// For each bound callable type one entry is generated at compile time. A callable that is plain
// bytes (a member or function pointer, a singleton's member and instance, a lambda capturing only
// such values) is stored as those bytes beside the entry, so a call needs no general function
// wrapper and allocates nothing; any other function object goes into a LuaNativeFunction.

#include "framework/lua/LuaException.h"
#include "framework/lua/LuaInterface.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <typeinfo>

namespace luabinder {

template <typename T> using decay_t = std::remove_cvref_t<T>;

/// The result and parameters of a callable.
template <typename F> struct callable_traits : callable_traits<decltype(&F::operator())>
{};

template <typename R, typename... A> struct callable_traits<R (*)(A...)>
{
    using result = R;
    using arguments = std::tuple<decay_t<A>...>;
};
template <typename R, typename... A> struct callable_traits<R (*)(A...) noexcept> : callable_traits<R (*)(A...)>
{};
template <typename R, typename C, typename... A> struct callable_traits<R (C::*)(A...)> : callable_traits<R (*)(A...)>
{};
template <typename R, typename C, typename... A>
struct callable_traits<R (C::*)(A...) const> : callable_traits<R (*)(A...)>
{};
template <typename R, typename C, typename... A>
struct callable_traits<R (C::*)(A...) noexcept> : callable_traits<R (*)(A...)>
{};
template <typename R, typename C, typename... A>
struct callable_traits<R (C::*)(A...) const noexcept> : callable_traits<R (*)(A...)>
{};

template <typename M>
inline constexpr bool kTakesLuaInterface =
    std::is_same_v<typename callable_traits<M>::arguments, std::tuple<LuaInterface*>>&&
        std::is_same_v<typename callable_traits<M>::result, int>;

template <typename F>
inline constexpr bool kStoredAsBytes = std::is_trivially_copyable_v<F>&& std::is_trivially_destructible_v<F> &&
                                       sizeof(F) <= 64;

[[noreturn]] inline void throwNilObject()
{
    throw LuaException("failed to call a member function because the passed object is nil", -1);
}

template <typename T> inline constexpr bool kIsObjectPointer = false;
template <typename T> inline constexpr bool kIsObjectPointer<std::shared_ptr<T>> = std::is_base_of_v<LuaObject, T>;

/// A callable whose object arguments must all be given (made by `objectsRequired`): nil, or an object
/// of another class, raises a script error naming the argument, where a plain binding would hand the
/// native code an empty pointer. The check is made at compile time, so other bindings pay nothing.
template <typename F> struct ObjectsRequired
{
    F callable;
};
template <typename F> ObjectsRequired<F> objectsRequired(F callable)
{
    return {callable};
}

/// The argument at `index` read as an empty pointer for a class that needs an object there.
[[noreturn]] void throwMissingObject(LuaInterface* lua, int index, const std::type_info& expected);

/// Reads the tuple from the stack positions First.. without popping, the last parameter first (so
/// that conversions with side effects keep their order and the first failure is the same).
/// A conversion failure leaves at once with LuaBadValueCastException.
/// With `Required`, an object argument read as an empty pointer fails too.
template <int First, size_t N, typename Tuple, bool Required = false>
void readArguments(Tuple& arguments, LuaInterface* lua)
{
    if constexpr (N > 0) {
        using T = std::tuple_element_t<N - 1, Tuple>;
        constexpr int index = First + static_cast<int>(N) - 1;
        std::get<N - 1>(arguments) = lua->valueAt<T>(index);
        if constexpr (Required && kIsObjectPointer<T>) {
            if (!std::get<N - 1>(arguments))
                throwMissingObject(lua, index, typeid(typename T::element_type));
        }
        readArguments<First, N - 1, Tuple, Required>(arguments, lua);
    }
}

template <typename Ret, typename Call, typename... Args> int invokeAndPush(Call&& call, std::tuple<Args...>& arguments)
{
    if constexpr (std::is_void_v<Ret>) {
        std::apply(call, arguments);
        return 0;
    } else {
        // A result returned by reference is copied before it is pushed.
        const decay_t<Ret> result = std::apply(call, arguments);
        return push_luavalue(result);
    }
}

/// A function object that is not plain bytes, in a general function wrapper; it takes the tuple's types.
template <typename Ret, typename F, typename... Args>
LuaNativeFunction nativeFunction(const F& function, std::tuple<Args...>* = nullptr)
{
    return [function](LuaInterface* lua) mutable -> int {
        // Missing arguments read as nil, surplus ones are dropped from the end.
        lua->setStackSize(static_cast<int>(sizeof...(Args)));
        std::tuple<Args...> arguments;
        readArguments<1, sizeof...(Args)>(arguments, lua);
        return invokeAndPush<Ret>(function, arguments);
    };
}

/// The stored callable, copied out of the bytes before anything runs that might drop them.
template <typename F> F storedCallable(const void* data)
{
    struct Bytes
    {
        unsigned char bytes[sizeof(F)];
    } copy;
    std::memcpy(copy.bytes, data, sizeof(F));
    return std::bit_cast<F>(copy);
}

/// A stored function pointer or function object, called with the tuple's types.
template <typename F, bool Required, typename Ret, typename... Args>
int storedFunctionEntry(LuaInterface* lua, const void* data)
{
    F function = storedCallable<F>(data);
    if constexpr (std::is_pointer_v<F>) {
        if (!function)
            throw std::bad_function_call();
    }
    lua->setStackSize(static_cast<int>(sizeof...(Args)));
    std::tuple<Args...> arguments;
    readArguments<1, sizeof...(Args), std::tuple<Args...>, Required>(arguments, lua);
    return invokeAndPush<Ret>(function, arguments);
}

template <typename F, typename Ret, bool Required = false, typename... Args>
LuaRawFunction storedFunction(const F& function, std::tuple<Args...>* = nullptr)
{
    return {&storedFunctionEntry<F, Required, Ret, Args...>, &function, sizeof(F)};
}

/// The object as a C, or null. Members of a base class mostly serve objects of a few derived classes
/// (a widget's members, every kind of widget): the offset found for the last dynamic class is kept,
/// since it is the same for every object of that class.
template <typename C> C* castObject(LuaObject* object)
{
    if constexpr (std::is_same_v<C, LuaObject>) {
        return object;
    } else {
        struct LastCast
        {
            const std::type_info* type = nullptr;
            std::ptrdiff_t offset = 0;
        };
        static LastCast last;
        const std::type_info& type = typeid(*object);
        if (last.type == &type)
            return reinterpret_cast<C*>(reinterpret_cast<char*>(object) + last.offset);
        if (type == typeid(C))
            return static_cast<C*>(object);
        C* derived = dynamic_cast<C*>(object);
        if (derived)
            last = {&type, reinterpret_cast<char*>(derived) - reinterpret_cast<char*>(object)};
        return derived;
    }
}

/// The object of a member call, read without a share of it: it stays on the stack for the whole
/// call, and an object that a script releases meanwhile is kept until the call has returned. Nil,
/// another class and other values fail as the shared-pointer conversion does.
template <typename C> C* selfAt(LuaInterface* lua, int index)
{
    if (LuaObject* object = lua->objectAt(index)) {
        if (C* self = castObject<C>(object))
            return self;
    }
    (void)lua->valueAt<std::shared_ptr<C>>(index);
    throwNilObject();
}

template <typename M, typename C, bool Required, typename Ret, typename... Args>
int memberEntry(LuaInterface* lua, const void* data)
{
    const M member = storedCallable<M>(data);
    if (!member)
        throw std::bad_function_call();
    lua->setStackSize(static_cast<int>(sizeof...(Args)) + 1);
    std::tuple<decay_t<Args>...> arguments;
    readArguments<2, sizeof...(Args), std::tuple<decay_t<Args>...>, Required>(arguments, lua);
    C* object = selfAt<C>(lua, 1);
    return invokeAndPush<Ret>(
        [member, object](const decay_t<Args>&... args) -> Ret { return (object->*member)(args...); }, arguments);
}

template <typename M, typename C, bool Required, typename Ret, typename... Args>
LuaRawFunction storedMember(const M& member)
{
    return {&memberEntry<M, C, Required, Ret, Args...>, &member, sizeof(M)};
}

/// The member function as a generated entry, with the object (of the declaring class) first;
/// `member` must outlive the registration call, which copies it.
template <bool Required = false, typename Ret, typename C, typename... Args>
LuaRawFunction rawMember(Ret (C::*const& member)(Args...))
{
    return storedMember<decay_t<decltype(member)>, C, Required, Ret, Args...>(member);
}
template <bool Required = false, typename Ret, typename C, typename... Args>
LuaRawFunction rawMember(Ret (C::*const& member)(Args...) const)
{
    return storedMember<decay_t<decltype(member)>, C, Required, Ret, Args...>(member);
}
template <bool Required = false, typename Ret, typename C, typename... Args>
LuaRawFunction rawMember(Ret (C::*const& member)(Args...) noexcept)
{
    return storedMember<decay_t<decltype(member)>, C, Required, Ret, Args...>(member);
}
template <bool Required = false, typename Ret, typename C, typename... Args>
LuaRawFunction rawMember(Ret (C::*const& member)(Args...) const noexcept)
{
    return storedMember<decay_t<decltype(member)>, C, Required, Ret, Args...>(member);
}

/// A member that reads the stack itself, after the object is removed. The object leaves the stack,
/// so this call keeps a share of it.
template <typename C> int luaMemberEntry(LuaInterface* lua, const void* data);
template <typename C> LuaRawFunction rawLuaMember(int (C::*const& member)(LuaInterface*))
{
    return {&luaMemberEntry<C>, &member, sizeof(member)};
}
template <typename C> int luaMemberEntry(LuaInterface* lua, const void* data)
{
    using M = int (C::*)(LuaInterface*);
    const M member = storedCallable<M>(data);
    const std::shared_ptr<C> object = lua->valueAt<std::shared_ptr<C>>(1);
    lua->remove(1);
    if (!object)
        throwNilObject();
    const int numRets = ((*object).*member)(lua);
    // A count beyond what the member left would hand Lua values from below the call's stack.
    return std::clamp(numRets, 0, lua->stackSize());
}

/// Hands `use` the binding of any function pointer or function object: a generated entry where the
/// callable is plain bytes, a LuaNativeFunction otherwise.
template <typename F, typename Use> void withCallable(const F& function, Use&& use)
{
    using Stored = std::decay_t<F>;
    using traits = callable_traits<Stored>;
    if constexpr (kStoredAsBytes<Stored>) {
        const Stored stored = function;
        use(storedFunction<Stored, typename traits::result>(stored, static_cast<typename traits::arguments*>(nullptr)));
    } else {
        use(nativeFunction<typename traits::result>(function, static_cast<typename traits::arguments*>(nullptr)));
    }
}

/// A singleton's member and its instance, stored together.
template <typename M, typename C> struct SingletonCall
{
    M member;
    C* instance;
    template <typename... A> decltype(auto) operator()(const A&... args) const
    {
        return std::invoke(member, instance, args...);
    }
};

} // namespace luabinder

template <typename M, typename C>
requires std::is_member_function_pointer_v<M>
void LuaInterface::bindSingletonFunction(const std::string& global, const std::string& field, M member, C* instance)
{
    notifyRegistration(LuaRegistrationKind::SingletonFunction, global, field);
    using traits = luabinder::callable_traits<M>;
    const luabinder::SingletonCall<M, C> call{member, instance};
    registerTableFunction(global, field,
                          luabinder::storedFunction<luabinder::SingletonCall<M, C>, typename traits::result>(
                              call, static_cast<typename traits::arguments*>(nullptr)));
}

template <typename M, typename C>
void LuaInterface::bindSingletonFunction(const std::string& global, const std::string& field,
                                         luabinder::ObjectsRequired<M> member, C* instance)
{
    static_assert(std::is_member_function_pointer_v<M>);
    notifyRegistration(LuaRegistrationKind::SingletonFunction, global, field);
    using traits = luabinder::callable_traits<M>;
    const luabinder::SingletonCall<M, C> call{member.callable, instance};
    registerTableFunction(global, field,
                          luabinder::storedFunction<luabinder::SingletonCall<M, C>, typename traits::result, true>(
                              call, static_cast<typename traits::arguments*>(nullptr)));
}

template <typename F>
void LuaInterface::bindSingletonFunction(const std::string& global, const std::string& field, const F& function)
{
    notifyRegistration(LuaRegistrationKind::SingletonFunction, global, field);
    luabinder::withCallable(function, [&](const auto& binding) { registerTableFunction(global, field, binding); });
}

template <typename C, typename M>
requires std::is_member_function_pointer_v<M>
void LuaInterface::bindClassMemberFunction(const std::string& field, M member)
{
    notifyRegistration(LuaRegistrationKind::ClassMemberFunction, LuaObject::classNameOf(typeid(C)), field);
    if constexpr (luabinder::kTakesLuaInterface<M>)
        registerClassMemberFunction<C>(field, luabinder::rawLuaMember(member));
    else
        registerClassMemberFunction<C>(field, luabinder::rawMember(member));
}

template <typename C, typename M>
void LuaInterface::bindClassMemberFunction(const std::string& field, luabinder::ObjectsRequired<M> member)
{
    static_assert(std::is_member_function_pointer_v<M> && !luabinder::kTakesLuaInterface<M>);
    notifyRegistration(LuaRegistrationKind::ClassMemberFunction, LuaObject::classNameOf(typeid(C)), field);
    const M& callable = member.callable;
    registerClassMemberFunction<C>(field, luabinder::rawMember<true>(callable));
}

template <typename C, typename F>
void LuaInterface::bindClassStaticFunction(const std::string& field, const F& function)
{
    notifyRegistration(LuaRegistrationKind::ClassStaticFunction, LuaObject::classNameOf(typeid(C)), field);
    const std::string table = LuaObject::classNameOf(typeid(C));
    luabinder::withCallable(function, [&](const auto& binding) { registerTableFunction(table, field, binding); });
}

template <typename F> void LuaInterface::bindGlobalFunction(const std::string& name, const F& function)
{
    notifyRegistration(LuaRegistrationKind::GlobalFunction, {}, name);
    luabinder::withCallable(function, [&](const auto& binding) { registerGlobalFunction(name, binding); });
}
