#pragma once

// The binder: turns native functions, member functions of classes and of singletons, and function
// objects into the one LuaNativeFunction that the interface stores. A call never fails for its
// number of arguments: they are cut or padded with nil to the native parameters, converted from the
// last to the first, and the result is pushed with its own conversion.

#include "framework/lua/LuaException.h"
#include "framework/lua/LuaInterface.h"

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>

namespace luabinder {

template <typename T> using decay_t = std::remove_cvref_t<T>;

/// The result, parameters and general function type of a callable.
template <typename F> struct callable_traits : callable_traits<decltype(&F::operator())>
{};

template <typename R, typename... A> struct callable_traits<R (*)(A...)>
{
    using result = R;
    using arguments = std::tuple<decay_t<A>...>;
    using function = std::function<R(A...)>;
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

/// Fills the tuple from the top of the stack: the last parameter first, the first (the object of a
/// member call) last. A conversion failure leaves at once with LuaBadValueCastException.
template <size_t N, typename Tuple> void popArguments(Tuple& arguments, LuaInterface* lua)
{
    if constexpr (N > 0) {
        std::get<N - 1>(arguments) = lua->popValue<std::tuple_element_t<N - 1, Tuple>>();
        popArguments<N - 1>(arguments, lua);
    }
}

/// The Lua-callable wrapper around a copy of `function`, which takes the tuple's types.
template <typename Ret, typename F, typename... Args>
LuaNativeFunction bind_fun_specializer(F function, std::tuple<Args...>* = nullptr)
{
    return [function = std::move(function)](LuaInterface* lua) -> int {
        // Missing arguments read as nil, surplus ones are dropped from the end.
        lua->setStackSize(static_cast<int>(sizeof...(Args)));
        std::tuple<Args...> arguments;
        popArguments<sizeof...(Args)>(arguments, lua);
        if constexpr (std::is_void_v<Ret>) {
            std::apply(function, arguments);
            return 0;
        } else {
            // A result returned by reference is copied before it is pushed.
            const decay_t<Ret> result = std::apply(function, arguments);
            return push_luavalue(result);
        }
    };
}

/// Any plain function or function object; a plain function goes into a general function wrapper
/// first, so a null pointer gives an empty one.
template <typename F> LuaNativeFunction bind_fun(const F& function)
{
    using traits = callable_traits<decay_t<F>>;
    using arguments = typename traits::arguments;
    if constexpr (std::is_pointer_v<decay_t<F>>)
        return bind_fun_specializer<typename traits::result>(typename traits::function(function),
                                                             static_cast<arguments*>(nullptr));
    else
        return bind_fun_specializer<typename traits::result>(function, static_cast<arguments*>(nullptr));
}

[[noreturn]] inline void throwNilObject()
{
    throw LuaException("failed to call a member function because the passed object is nil", -1);
}

template <typename Ret, typename C, typename... Args, typename M> auto memberWrapper(M member)
{
    return [member](const std::shared_ptr<C>& object, const decay_t<Args>&... args) -> Ret {
        if (!object)
            throwNilObject();
        return std::invoke(member, object.get(), args...);
    };
}

/// A member function callable with the object (a shared pointer to the declaring class) first; an
/// empty object is refused.
template <typename Ret, typename C, typename... Args> auto make_mem_func(Ret (C::*member)(Args...))
{
    return memberWrapper<Ret, C, Args...>(member);
}
template <typename Ret, typename C, typename... Args> auto make_mem_func(Ret (C::*member)(Args...) const)
{
    return memberWrapper<Ret, C, Args...>(member);
}
template <typename Ret, typename C, typename... Args> auto make_mem_func(Ret (C::*member)(Args...) noexcept)
{
    return memberWrapper<Ret, C, Args...>(member);
}
template <typename Ret, typename C, typename... Args> auto make_mem_func(Ret (C::*member)(Args...) const noexcept)
{
    return memberWrapper<Ret, C, Args...>(member);
}

template <typename Ret, typename C, typename... Args> LuaNativeFunction bindMember(Ret (C::*member)(Args...))
{
    return bind_fun_specializer<Ret>(make_mem_func(member),
                                     static_cast<std::tuple<std::shared_ptr<C>, decay_t<Args>...>*>(nullptr));
}
template <typename Ret, typename C, typename... Args> LuaNativeFunction bindMember(Ret (C::*member)(Args...) const)
{
    return bind_fun_specializer<Ret>(make_mem_func(member),
                                     static_cast<std::tuple<std::shared_ptr<C>, decay_t<Args>...>*>(nullptr));
}
template <typename Ret, typename C, typename... Args> LuaNativeFunction bindMember(Ret (C::*member)(Args...) noexcept)
{
    return bind_fun_specializer<Ret>(make_mem_func(member),
                                     static_cast<std::tuple<std::shared_ptr<C>, decay_t<Args>...>*>(nullptr));
}
template <typename Ret, typename C, typename... Args>
LuaNativeFunction bindMember(Ret (C::*member)(Args...) const noexcept)
{
    return bind_fun_specializer<Ret>(make_mem_func(member),
                                     static_cast<std::tuple<std::shared_ptr<C>, decay_t<Args>...>*>(nullptr));
}

/// A member function of a singleton that lives for the whole run; the wrapper does not own it.
template <typename M, typename C> LuaNativeFunction bindSingletonMember(M member, C* instance)
{
    using traits = callable_traits<M>;
    auto call = [member, instance](const auto&... args) ->
        typename traits::result { return std::invoke(member, instance, args...); };
    return bind_fun_specializer<typename traits::result>(call, static_cast<typename traits::arguments*>(nullptr));
}

template <typename M>
inline constexpr bool kTakesLuaInterface =
    std::is_same_v<typename callable_traits<M>::arguments, std::tuple<LuaInterface*>>&&
        std::is_same_v<typename callable_traits<M>::result, int>;

/// The Lua-function member wrapper: the member reads the stack itself, after the object is removed.
template <typename C> LuaNativeFunction bind_mem_fun(int (C::*member)(LuaInterface*))
{
    return [member](LuaInterface* lua) -> int {
        const std::shared_ptr<C> object = lua->valueAt<std::shared_ptr<C>>(1);
        lua->remove(1);
        if (!object)
            throwNilObject();
        return ((*object).*member)(lua);
    };
}

} // namespace luabinder

template <typename M, typename C>
requires std::is_member_function_pointer_v<M>
void LuaInterface::bindSingletonFunction(const std::string& global, const std::string& field, M member, C* instance)
{
    notifyRegistration(LuaRegistrationKind::SingletonFunction, global, field);
    registerTableFunction(global, field, luabinder::bindSingletonMember(member, instance));
}

template <typename F>
void LuaInterface::bindSingletonFunction(const std::string& global, const std::string& field, const F& function)
{
    notifyRegistration(LuaRegistrationKind::SingletonFunction, global, field);
    registerTableFunction(global, field, luabinder::bind_fun(function));
}

template <typename C, typename M>
requires std::is_member_function_pointer_v<M>
void LuaInterface::bindClassMemberFunction(const std::string& field, M member)
{
    notifyRegistration(LuaRegistrationKind::ClassMemberFunction, LuaObject::classNameOf(typeid(C)), field);
    if constexpr (luabinder::kTakesLuaInterface<M>)
        registerClassMemberFunction<C>(field, luabinder::bind_mem_fun(member));
    else
        registerClassMemberFunction<C>(field, luabinder::bindMember(member));
}

template <typename C, typename F>
void LuaInterface::bindClassStaticFunction(const std::string& field, const F& function)
{
    notifyRegistration(LuaRegistrationKind::ClassStaticFunction, LuaObject::classNameOf(typeid(C)), field);
    registerTableFunction(LuaObject::classNameOf(typeid(C)), field, luabinder::bind_fun(function));
}

template <typename F> void LuaInterface::bindGlobalFunction(const std::string& name, const F& function)
{
    notifyRegistration(LuaRegistrationKind::GlobalFunction, {}, name);
    registerGlobalFunction(name, luabinder::bind_fun(function));
}
