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

/// A hash of a name from its length and its first and last eight bytes, which tell the events of a
/// class apart; shorter names are hashed whole. Cheaper than the library's hash of every byte, which
/// each event without a handler paid.
struct LuaMemberNameHash
{
    size_t operator()(const std::string& name) const noexcept
    {
        const size_t size = name.size();
        uint64_t head = 0;
        uint64_t tail = 0;
        if (size >= 8) {
            std::memcpy(&head, name.data(), sizeof(head));
            std::memcpy(&tail, name.data() + size - 8, sizeof(tail));
        } else if (size != 0) {
            std::memcpy(&head, name.data(), size);
        }
        const uint64_t mixed = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ size;
        return size_t(mixed ^ (mixed >> 29));
    }
};

/// What the engine caches per dynamic class of script-visible objects.
struct LuaClassInfo
{
    int metatableRef = -1;    ///< registry reference of the class metatable; -1 when none existed
    uint64_t versionSeen = 0; ///< class-table version for which missingMembers holds
    /// Names that are neither a field getter nor a method of the class as of versionSeen, each with
    /// its bits in the field-name filter, so that an event reaches an object's filter with one hash.
    std::unordered_map<std::string, uint64_t, LuaMemberNameHash, LuaMemberNameEqual> missingMembers;
};
