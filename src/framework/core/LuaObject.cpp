/*
 * Hands an object's Lua fields table back on destruction and derives the bare class names that
 * scripts see from C++ type information.
 */
#include "framework/core/LuaObject.h"

#include "framework/util/demangle.h"

#include <typeinfo>

LuaObject::~LuaObject()
{
    if (m_fieldsTableRef != -1 && s_fieldsTableReleaser)
        s_fieldsTableReleaser(m_fieldsTableRef);
    m_fieldsTableRef = -1;
    m_fieldNameFilter = 0;
}

std::string LuaObject::getClassName() const
{
    return classNameOf(typeid(*this));
}

std::string LuaObject::classNameOf(const std::type_info& type)
{
    std::string name = stdext::demangle_name(type.name());
    // Keep what follows the last scope operator outside template arguments.
    size_t start = 0;
    // In a::B<c::D> the inner "::" is met at depth 1 and skipped, so start stays 3 and the result
    // is B<c::D>.
    int depth = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<')
            ++depth;
        else if (name[i] == '>')
            --depth;
        else if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':')
            start = i + 2;
    }
    return name.substr(start);
}
