#pragma once

// A Lua API registration written down as one line per call, to compare with what a registration
// function really does, call by call.

#include "framework/lua/LuaInterface.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace luagolden {

/// The registration written down as one line per call, in the order the calls must come.
class Golden
{
public:
    Golden& globals(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            m_lines.push_back(std::string("global ") + name);
        return *this;
    }
    /// A new `g_` table and its functions.
    Golden& table(const std::string& table, std::initializer_list<const char*> names)
    {
        m_lines.push_back("table " + table);
        return functions(table, names);
    }
    /// Functions added to a table made earlier.
    Golden& functions(const std::string& table, std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            m_lines.push_back("function " + table + "." + name);
        return *this;
    }
    /// A class and its methods; a class function `create` comes first when the class has one.
    Golden& klass(const std::string& name, const std::string& base, std::initializer_list<const char*> methods,
                  bool create = false)
    {
        m_lines.push_back("class " + name + " : " + base);
        if (create)
            m_lines.push_back("static " + name + ".create");
        for (const char* method : methods)
            m_lines.push_back("method " + name + "." + method);
        return *this;
    }

    /// Methods added to a class made earlier, after its class functions.
    Golden& methods(const std::string& name, std::initializer_list<const char*> methods)
    {
        for (const char* method : methods)
            m_lines.push_back("method " + name + "." + method);
        return *this;
    }
    /// Class functions other than `create`, stored in the class table of a class made earlier.
    Golden& statics(const std::string& name, std::initializer_list<const char*> functions)
    {
        for (const char* function : functions)
            m_lines.push_back("static " + name + "." + function);
        return *this;
    }

    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

inline std::string describe(LuaRegistrationKind kind, const std::string& table, const std::string& name,
                            const std::string& base)
{
    switch (kind) {
    case LuaRegistrationKind::GlobalTable:
        return "table " + table;
    case LuaRegistrationKind::Class:
        return "class " + table + " : " + base;
    case LuaRegistrationKind::SingletonFunction:
        return "function " + table + "." + name;
    case LuaRegistrationKind::ClassMemberFunction:
        return "method " + table + "." + name;
    case LuaRegistrationKind::ClassStaticFunction:
        return "static " + table + "." + name;
    case LuaRegistrationKind::GlobalFunction:
        return "global " + name;
    }
    return "?";
}

/// The lines of every registration call that `registration` makes on a fresh Lua state.
inline std::vector<std::string> record(const std::function<void()>& registration)
{
    g_lua.init();
    std::vector<std::string> recorded;
    g_lua.setRegistrationObserver(
        [&recorded](LuaRegistrationKind kind, const std::string& table, const std::string& name,
                    const std::string& base) { recorded.push_back(describe(kind, table, name, base)); });
    registration();
    g_lua.setRegistrationObserver(nullptr);
    g_lua.closeLuaState();
    return recorded;
}

} // namespace luagolden
