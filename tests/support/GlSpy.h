#pragma once

#include "framework/graphics/gl/GlFunctions.h"

#include <tuple>
#include <type_traits>
#include <vector>

/// Puts a recorder in front of one GL entry point for its lifetime: every call is kept with its
/// arguments and then passed on to the real function.
///   GlSpy<&GlFunctions::glScissor> scissor;  ...  scissor.calls.back() == std::tuple(10, 530, 100, 50)
template <auto Member, typename Fn = std::remove_reference_t<decltype(g_gl.*Member)>> class GlSpy;

template <auto Member, typename R, typename... Args> class GlSpy<Member, R (*)(Args...)>
{
public:
    using Call = std::tuple<std::decay_t<Args>...>;

    GlSpy()
    {
        s_real = g_gl.*Member;
        s_calls = &calls;
        g_gl.*Member = &hook;
    }
    ~GlSpy()
    {
        g_gl.*Member = s_real;
        s_calls = nullptr;
    }
    GlSpy(const GlSpy&) = delete;
    GlSpy& operator=(const GlSpy&) = delete;

    size_t count() const { return calls.size(); }
    void reset() { calls.clear(); }

    std::vector<Call> calls;

private:
    static R hook(Args... args)
    {
        if (s_calls)
            s_calls->emplace_back(args...);
        return s_real(args...);
    }

    inline static R (*s_real)(Args...) = nullptr;
    inline static std::vector<Call>* s_calls = nullptr;
};
