#pragma once

#include "framework/util/exception.h"

#include <string>

/// A script error travelling through native code. Every message starts with "LUA ERROR:".
class LuaException : public stdext::exception
{
public:
    /// Empties the current Lua stack, then builds the message. A trace level below 0 means the error
    /// text already carries its traceback; 0 or more appends one from that level.
    explicit LuaException(const std::string& error, int traceLevel = -1);

protected:
    struct KeepStack
    {};
    /// For failures that must leave the stack as it is.
    LuaException(KeepStack, const std::string& error, int traceLevel);

private:
    static std::string makeMessage(const std::string& error, int traceLevel);
    static std::string clearStackAndMakeMessage(const std::string& error, int traceLevel);
};

/// A Lua value that cannot become the native type asked for; the value stays on the stack.
class LuaBadValueCastException : public LuaException
{
public:
    LuaBadValueCastException(const std::string& luaTypeName, const std::string& cppTypeName);
};
