#pragma once

#include <typeinfo>

namespace stdext {

/// The readable form of a compiler type name. The text lives in a per-thread buffer that the next
/// call on the same thread overwrites; an undecorated name comes back unchanged, a failure gives "".
const char* demangle_name(const char* name);

/// The readable name of T as the cast error messages show it.
template <typename T> const char* demangle_type()
{
    return demangle_name(typeid(T).name());
}

} // namespace stdext
