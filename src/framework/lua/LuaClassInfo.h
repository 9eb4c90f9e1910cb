#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

/// What the engine caches per dynamic class of script-visible objects.
struct LuaClassInfo
{
    int metatableRef = -1;    ///< registry reference of the class metatable; -1 when none existed
    uint64_t versionSeen = 0; ///< class-table version for which missingMembers holds
    /// Names that are neither a field getter nor a method of the class as of versionSeen.
    std::unordered_set<std::string> missingMembers;
};
