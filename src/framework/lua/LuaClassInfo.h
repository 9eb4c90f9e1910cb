#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

/// Name equality without a library call for the usual event names of 8 to 16 characters (two
/// overlapping 8-byte words): an event without a handler costs little more than this comparison.
struct LuaMemberNameEqual
{
    bool operator()(const std::string& a, const std::string& b) const noexcept
    {
        const size_t size = a.size();
        if (size != b.size())
            return false;
        if (size < 8 || size > 16)
            return a.compare(b) == 0;
        return word(a.data()) == word(b.data()) && word(a.data() + size - 8) == word(b.data() + size - 8);
    }

private:
    static uint64_t word(const char* text)
    {
        uint64_t value;
        std::memcpy(&value, text, sizeof(value));
        return value;
    }
};

/// What the engine caches per dynamic class of script-visible objects.
struct LuaClassInfo
{
    int metatableRef = -1;    ///< registry reference of the class metatable; -1 when none existed
    uint64_t versionSeen = 0; ///< class-table version for which missingMembers holds
    /// Names that are neither a field getter nor a method of the class as of versionSeen, each with
    /// its bits in the field-name filter, so that an event reaches an object's filter with one hash.
    std::unordered_map<std::string, uint64_t, std::hash<std::string>, LuaMemberNameEqual> missingMembers;
};
